// The Mori-Tanaka mean-field estimate for aligned spheroidal inclusions.
//
// The procedures serve both forms of matrix: the full Matrix6, and the
// BlockMatrix6 of the model's matrices (isotropic phases, a spheroid about
// axis 3, and everything formed from them), which gives the same bits for
// the elements it holds.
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
template <class M>
struct MeanFieldSteps {
  M D, P, Q, R, A, H, T, B, U, V, W, X, Y;
};
template <class M>
void MeanFieldChain(const M& S, const M& Cf, const M& Cm, Extended vf, MeanFieldSteps<M>& steps, M& Mf);

// Steps 1 to 6 do not depend on the volume fraction: a sweep takes them
// once, P = S - I and H = (Cm + (Cf - Cm) S)^-1 (Cf - Cm), and its steps
// start at step 7.
template <class M>
struct MeanFieldBasis {
  M P, H;
};
template <class M>
void PrepareMeanField(const M& S, const M& Cf, const M& Cm, MeanFieldBasis<M>& basis);

// The strain factor matrix M of volume fraction vf: the mean strain of the
// composite under a stress is M times the strain the unreinforced matrix
// would have under it.
template <class M>
void MeanFieldFactor(const MeanFieldBasis<M>& basis, Extended vf, M& Mf);
// Of any three matrices: in the block form when all three have it.
void MeanFieldFactor(const Matrix6& S, const Matrix6& Cf, const Matrix6& Cm, Extended vf, Matrix6& Mf);

// The seven engineering constants of the composite at volume fraction vf.
template <class M>
void ElasticConstants(const MeanFieldBasis<M>& basis, Extended vf, Extended num, Extended Em, Extended Gm,
                      CompositeConstants& C);
void ElasticConstants(const Matrix6& Cf, const Matrix6& Cm, const Matrix6& S, Extended vf, Extended num, Extended Em,
                      Extended Gm, CompositeConstants& C);

// Whether S and the two stiffnesses have the block form.
bool BlockFormHolds(const Matrix6& S, const Matrix6& Cf, const Matrix6& Cm);

// The steps that every volume fraction of one composite shares, in the
// block form when S and the phases have it (they always do in this
// program), else in the full form.
struct SharedSteps {
  bool block;
  MeanFieldBasis<BlockMatrix6> block_basis;
  MeanFieldBasis<Matrix6> full_basis;
};
void PrepareSharedSteps(const Matrix6& S, const Matrix6& Cf, const Matrix6& Cm, SharedSteps& shared);
// The seven constants at vf, and the strain factor matrix M when asked for.
void ElasticConstants(const SharedSteps& shared, Extended vf, Extended num, Extended Em, Extended Gm,
                      CompositeConstants& C, Matrix6* M = nullptr);

// The stiffness of the composite, Cm M^-1, from its strain factor matrix.
void CompositeStiffness(const Matrix6& Cm, const Matrix6& M, Matrix6& C);
