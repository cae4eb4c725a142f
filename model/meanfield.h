// The Mori-Tanaka mean-field estimate for aligned spheroidal inclusions.
#pragma once

#include "dialogue/shared.h"

// The intermediate results of the fourteen steps of the strain factor
// matrix; the last step writes M.
struct MeanFieldSteps {
  Matrix6 D, P, Q, R, A, H, T, B, U, V, W, X, Y;
};
void MeanFieldChain(const Matrix6& S, const Matrix6& Cf, const Matrix6& Cm, Extended vf, MeanFieldSteps& k,
                    Matrix6& M);

// The strain factor matrix M of volume fraction vf: the mean strain of the
// composite under a stress is M times the strain the unreinforced matrix
// would have under it.
void MeanFieldFactor(const Matrix6& S, const Matrix6& Cf, const Matrix6& Cm, Extended vf, Matrix6& M);

// The seven engineering constants of the composite at volume fraction vf,
// from four virtual tests: uniaxial stress along axis 1 and along axis 3,
// shear in positions 4 and 6.
void ElasticConstants(const Matrix6& Cf, const Matrix6& Cm, const Matrix6& S, Extended vf, Extended num, Extended Em,
                      Extended Gm, CompositeConstants& C);
