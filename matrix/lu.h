// Inversion of 6x6 matrices by Crout's LU decomposition with implicit row
// scaling and partial pivoting. The routines work on the leading n x n
// block, 1 <= n <= 6.
#pragma once

#include <cstdint>

#include "matrix/matrix6.h"

// The row interchanges of one decomposition, indices 1..6: entry j is the
// row that was exchanged with row j at step j.
struct IndexVector6 {
  std::int16_t e[6];

  constexpr std::int16_t& operator()(int i) { return e[i - 1]; }
  constexpr const std::int16_t& operator()(int i) const { return e[i - 1]; }
};

// Put in place of a zero pivot: one unit in the last place below the
// extended number nearest to 1e-20.
constexpr Extended TinyPivot = 0x1.79CA10C9242235D4p-67L;

// Replaces the leading block of F by its factors and records the row
// interchanges in perm. A zero row writes "Pause in LUDCMP - singular
// matrix", waits for one input line, and then meets the division by zero of
// its scale factor.
void LUDCMP(Matrix6& F, std::int16_t n, IndexVector6& perm);
// Replaces b by the solution x of A x = b, F and perm being the factors and
// the record of one LUDCMP call on A.
void LUSOLV(const Matrix6& F, std::int16_t n, const IndexVector6& perm, Vector6& b);
// Y = inverse of A on the leading block, the identity elsewhere.
void MATINV(const Matrix6& A, std::int16_t n, Matrix6& Y);
