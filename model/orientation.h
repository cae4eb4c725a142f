// Misaligned fibres: the aligned composite's stiffness averaged over a
// distribution of fibre directions given by its second-order orientation
// tensor A (symmetric, trace 1), with the fourth-order tensor A4 from a
// closure (Advani and Tucker, J. Rheol. 31 (1987) 751-784).
#pragma once

#include <string_view>

#include "matrix/matrix6.h"

// A symmetric 3x3 tensor, indices 0..2.
struct Tensor2 {
  Extended a[3][3];
};

// A fourth-order tensor, indices 0..2.
struct Tensor4 {
  Extended a[3][3][3][3];
};

enum class Closure {
  kOrthotropic,  // the orthotropic fitted closure (VerWeyst 1998)
  kHybrid,       // (1 - f) linear + f quadratic, f = 1 - 27 det A
  kQuadratic,    // A_ij A_kl, exact for perfect alignment
  kLinear,       // exact for a random distribution in space
};

// The closure of a name (orthotropic, hybrid, quadratic, linear); false
// for another.
bool ClosureOfName(std::string_view name, Closure& closure);
const char* NameOfClosure(Closure closure);

// A from its components A11, A22, A33, A23, A13, A12.
Tensor2 OrientationTensor(const Extended (&components)[6]);

// The eigenvalues of A, a1 >= a2 >= a3, and the eigenvectors as the columns
// of R (A = R diag(a) R^T). A diagonal A is taken as it stands: its axes,
// in the order of their values, exactly.
void PrincipalFrame(const Tensor2& A, Extended (&a)[3], Extended (&R)[3][3]);

// A4 from A by the closure, in the axes in which A is given. The
// orthotropic closure is applied in the principal frame of A and rotated
// back.
Tensor4 ClosureOf(const Tensor2& A, Closure closure);

// The stiffness averaged over the orientations: C is the aligned,
// transversely isotropic stiffness with its axis of symmetry along axis 3
// (contracted notation, engineering shear strains), written by its five
// invariants B1..B5; the average is B1 A4 + B2 (A I + I A) + B3 (the four
// index permutations of A with the identity) + B4 I I + B5 (the two of I I).
void OrientationAverage(const Matrix6& C, const Tensor2& A, const Tensor4& A4, Matrix6& averaged);

// The engineering constants of a stiffness, from its compliance: the
// Young's and shear moduli of the axes and nu_ij = -(strain j)/(strain i)
// under a load along i.
struct OrthotropicConstants {
  Extended E1, E2, E3, G12, G13, G23, nu12, nu13, nu21, nu23, nu31, nu32;
};
void ConstantsOfStiffness(const Matrix6& C, OrthotropicConstants& c);
