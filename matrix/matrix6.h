// 6x6 matrices and 6-vectors in contracted notation: index order 11, 22,
// 33, 23, 13, 12, engineering shear strains.
#pragma once

#include "runtime/extended.h"

// A 6x6 matrix, indices 1..6, stored row by row.
struct Matrix6 {
  Extended e[36];

  constexpr Extended& operator()(int i, int j) { return e[(i - 1) * 6 + (j - 1)]; }
  constexpr const Extended& operator()(int i, int j) const { return e[(i - 1) * 6 + (j - 1)]; }
};

// A strain or stress vector, indices 1..6.
struct Vector6 {
  Extended e[6];

  constexpr Extended& operator()(int i) { return e[i - 1]; }
  constexpr const Extended& operator()(int i) const { return e[i - 1]; }
};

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
inline constexpr Vector6 Zero6 = {{0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L}};
