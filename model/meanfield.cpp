#include "model/meanfield.h"

#include "matrix/lu.h"
#include "matrix/matrix.h"

void MeanFieldChain(const Matrix6& S, const Matrix6& Cf, const Matrix6& Cm, Extended vf, MeanFieldSteps& steps,
                    Matrix6& M) {
  MATADD(Cf, Cm, steps.D, -1);        // Cf - Cm
  MATADD(S, Ident, steps.P, -1);      // S - I
  MATMUL(steps.D, steps.P, steps.Q);
  MATADD(steps.Q, Cf, steps.R, +1);       // Cm + (Cf - Cm) S
  MATINV(steps.R, 6, steps.A);
  MATMUL(steps.A, steps.D, steps.H);
  MATSCL(steps.H, vf, steps.T);           // minus the equivalent transformation strain per matrix strain
  MATMUL(steps.P, steps.T, steps.B);          // the mean image strain
  MATADD(Ident, steps.B, steps.U, -1);
  MATINV(steps.U, 6, steps.V);
  MATMUL(steps.V, steps.B, steps.W);
  MATADD(steps.W, Ident, steps.X, +1);    // (I - B)^-1: unreinforced to mean matrix strain
  MATMUL(steps.T, steps.X, steps.Y);
  MATADD(Ident, steps.Y, M, -1);  // the inputs are read for the last time before this step
}

void MeanFieldFactor(const Matrix6& S, const Matrix6& Cf, const Matrix6& Cm, Extended vf, Matrix6& M) {
  MeanFieldSteps steps;
  MeanFieldChain(S, Cf, Cm, vf, steps, M);
}

void ElasticConstants(const Matrix6& Cf, const Matrix6& Cm, const Matrix6& S, Extended vf, Extended num, Extended Em,
                      Extended Gm, CompositeConstants& C) {
  Matrix6 M;
  MeanFieldFactor(S, Cf, Cm, vf, M);
  Vector6 v;
  Vector6 e;

  // The strains of the unreinforced matrix under a uniaxial stress Em along
  // axis 1, then along axis 3.
  v = Zero6;
  v(1) = 1.0L;
  v(2) = -num;
  v(3) = -num;
  MATVEC(M, v, e);
  C.E1 = Em / e(1);
  C.nu12 = (-e(2)) / e(1);
  C.nu13 = (-e(3)) / e(1);

  v = Zero6;
  v(1) = -num;
  v(2) = -num;
  v(3) = 1.0L;
  MATVEC(M, v, e);
  C.E3 = Em / e(3);
  C.nu31 = (-e(1)) / e(3);

  // Unit engineering shear strains: the matrix under a shear stress Gm.
  v = Zero6;
  v(4) = 1.0L;
  MATVEC(M, v, e);
  C.G23 = Gm / e(4);

  v = Zero6;
  v(6) = 1.0L;
  MATVEC(M, v, e);
  C.G12 = Gm / e(6);
}
