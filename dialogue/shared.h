// The shared types and constants of the program: 6x6 matrices and
// 6-vectors in contracted notation (index order 11, 22, 33, 23, 13, 12,
// engineering shear strains), the property tables and the run's parameters.
#pragma once

#include <cstdint>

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

// The row interchanges of one LU decomposition, indices 1..6.
struct IndexVector6 {
  std::int16_t e[6];

  constexpr std::int16_t& operator()(int i) { return e[i - 1]; }
  constexpr const std::int16_t& operator()(int i) const { return e[i - 1]; }
};

constexpr int kMaxSteps = 100;

// One entry per volume-fraction step, indices 0..100.
struct PropertyTable {
  Extended e[kMaxSteps + 1];

  constexpr Extended& operator[](int i) { return e[i]; }
  constexpr const Extended& operator[](int i) const { return e[i]; }
};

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

// The seven result series, moduli in Pa.
struct PropertyTables {
  PropertyTable Eax, Etr, nutrax, nuaxtr, nutrtr, Gaxtr, Gtrtr;
};

// What the dialogue sets once and every later step only reads.
struct ModelParameters {
  Extended Em;      // matrix Young's modulus, Pa
  Extended num;     // matrix Poisson ratio
  Extended Gm;      // matrix shear modulus, Pa
  Extended aspect;  // aspect ratio of the reinforcement, > 0
  Extended fmax;    // largest volume fraction, > 0 and < 1
  std::int16_t nvf;  // number of volume-fraction steps, at most 100
  Matrix6 Cm;       // matrix stiffness, Pa
  Matrix6 Cf;       // reinforcement stiffness, Pa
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
