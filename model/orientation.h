// Misaligned fibres: the aligned composite's stiffness averaged over a
// distribution of fibre directions given by its second-order orientation
// tensor A (symmetric, trace 1), with the fourth-order tensor A4 from a
// closure (Advani and Tucker, J. Rheol. 31 (1987) 751-784). In either real
// type, the program's Extended and the quadruple precision of a shadow.
#pragma once

#include <string_view>

#include "matrix/matrix6.h"

// A symmetric 3x3 tensor, indices 0..2.
template <class T>
struct Tensor2Of {
  T a[3][3];
};
using Tensor2 = Tensor2Of<Extended>;

// A fourth-order tensor, indices 0..2.
template <class T>
struct Tensor4Of {
  T a[3][3][3][3];
};
using Tensor4 = Tensor4Of<Extended>;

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
template <class T>
Tensor2Of<T> OrientationTensor(const T (&components)[6]);

// The eigenvalues of A, a1 >= a2 >= a3, and the eigenvectors as the columns
// of R (A = R diag(a) R^T), by Jacobi rotations, which find the small
// eigenvalues of a nearly degenerate A to the precision of the type. A
// diagonal A is taken as it stands: its axes, in the order of their
// values, exactly. Equal values keep their order.
template <class T>
struct PrincipalAxesOf {
  T a[3];
  T R[3][3];
};
using PrincipalAxes = PrincipalAxesOf<Extended>;
template <class T>
PrincipalAxesOf<T> PrincipalFrame(const Tensor2Of<T>& A);

// A4 from A, whose principal axes are given, by the closure, in the axes
// in which A is given. The orthotropic closure is applied in the principal
// frame of A and rotated back.
template <class T>
Tensor4Of<T> ClosureOf(const Tensor2Of<T>& A, const PrincipalAxesOf<T>& axes, Closure closure);
template <class T>
Tensor4Of<T> ClosureOf(const Tensor2Of<T>& A, Closure closure) {
  return ClosureOf(A, PrincipalFrame(A), closure);
}

// The stiffness averaged over the orientations: C is the aligned,
// transversely isotropic stiffness with its axis of symmetry along axis 3
// (contracted notation, engineering shear strains), written by its five
// invariants B1..B5; the average is B1 A4 + B2 (A I + I A) + B3 (the four
// index permutations of A with the identity) + B4 I I + B5 (the two of I I).
template <class T>
void OrientationAverage(const Matrix6Of<T>& C, const Tensor2Of<T>& A, const Tensor4Of<T>& A4, Matrix6Of<T>& averaged);

// The same average in the principal frame of A, of principal values a (A
// diagonal there): orthotropic for every closure, so in the block form,
// with the bits of OrientationAverage given that diagonal A and its
// closure, computed from the twelve entries of the closure that count.
template <class T>
void PrincipalAverage(const Matrix6Of<T>& C, const T (&a)[3], Closure closure, BlockMatrix6Of<T>& averaged);

// The engineering constants of a stiffness, from its compliance: the
// Young's and shear moduli of the axes and nu_ij = -(strain j)/(strain i)
// under a load along i. Of a Matrix6Of<T> or a BlockMatrix6Of<T>.
template <class T>
struct OrthotropicConstantsOf {
  T E1, E2, E3, G12, G13, G23, nu12, nu13, nu21, nu23, nu31, nu32;
};
using OrthotropicConstants = OrthotropicConstantsOf<Extended>;
template <class M, class T>
void ConstantsOfStiffness(const M& C, OrthotropicConstantsOf<T>& c);
