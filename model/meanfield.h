// The Mori-Tanaka mean-field estimate for aligned spheroidal inclusions.
#pragma once

#include "matrix/matrix6.h"

// The seven engineering constants of one volume-fraction step.
struct CompositeConstants {
  Extended E1;    // Young's modulus along axis 1 (transverse), Pa
  Extended E3;    // Young's modulus along axis 3 (axial), Pa
  Extended nu12;  // -e2/e1 under a load along axis 1
  Extended nu13;  // -e3/e1 under a load along axis 1
  Extended nu31;  // -e1/e3 under a load along axis 3
  Extended G23;   // shear modulus, plane 23, Pa
  Extended G12;   // shear modulus, plane 12, Pa
};

// The intermediate results of the fourteen steps of the strain factor
// matrix; the last step writes M.
struct MeanFieldSteps {
  Matrix6 D, P, Q, R, A, H, T, B, U, V, W, X, Y;
};
void MeanFieldChain(const Matrix6& S, const Matrix6& Cf, const Matrix6& Cm, Extended vf, MeanFieldSteps& steps,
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
