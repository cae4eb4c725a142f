// 6x6 matrices and 6-vectors in contracted notation: index order 11, 22,
// 33, 23, 13, 12, engineering shear strains.
#pragma once

#include "runtime/extended.h"

// A 6x6 matrix, indices 1..6, stored row by row.
struct Matrix6 {
  Extended e[36];

  // Every element may be other than zero.
  static constexpr bool Holds(int, int) { return true; }

  constexpr Extended& operator()(int i, int j) { return e[(i - 1) * 6 + (j - 1)]; }
  constexpr const Extended& operator()(int i, int j) const { return e[(i - 1) * 6 + (j - 1)]; }
};

// A strain or stress vector, indices 1..6.
struct Vector6 {
  Extended e[6];

  constexpr Extended& operator()(int i) { return e[i - 1]; }
  constexpr const Extended& operator()(int i) const { return e[i - 1]; }
};

// A 6x6 matrix that is zero outside the upper-left 3x3 block and the
// diagonal elements 4, 5 and 6: the form of every matrix of the model,
// whose phases are isotropic and whose inclusions are spheroids about axis
// 3. It stores the 12 elements it holds; the procedures of the matrix
// algebra compute only those, in the order of the full form.
struct BlockMatrix6 {
  Extended normal[3][3];  // elements [1..3][1..3]
  Extended shear[3];      // elements [4][4], [5][5], [6][6]

  static constexpr bool Holds(int i, int j) { return (i <= 3 && j <= 3) || i == j; }
  // Only for the elements it holds.
  constexpr Extended& operator()(int i, int j) { return i <= 3 ? normal[i - 1][j - 1] : shear[i - 4]; }
  constexpr const Extended& operator()(int i, int j) const { return i <= 3 ? normal[i - 1][j - 1] : shear[i - 4]; }
};

// Whether every element outside the block form is zero.
constexpr bool HasBlockForm(const Matrix6& A) {
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) {
      if (!BlockMatrix6::Holds(i, j) && A(i, j) != 0.0L) return false;
    }
  }
  return true;
}

// Conversions between the forms: the elements the target holds are copied,
// the others are zero (+0).
template <class M>
constexpr M Shaped(const Matrix6& A) {
  M m{};
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) {
      if (M::Holds(i, j)) m(i, j) = A(i, j);
    }
  }
  return m;
}
constexpr Matrix6 Full(const BlockMatrix6& B) {
  Matrix6 m{};
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) m(i, j) = BlockMatrix6::Holds(i, j) ? B(i, j) : 0.0L;
  }
  return m;
}
constexpr Matrix6 Full(const Matrix6& A) { return A; }

constexpr Matrix6 MakeIdentity() {
  Matrix6 m{};
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) m(i, j) = 0.0L;
    m(i, i) = 1.0L;
  }
  return m;
}

// The shared identity and zero vector; they never change, so they are
// constants rather than state.
inline constexpr Matrix6 Ident = MakeIdentity();
// The identity in either form.
template <class M>
inline constexpr M IdentityOf = Shaped<M>(Ident);
inline constexpr Vector6 Zero6 = {{0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L}};
