// The sweep over the reinforcement volume fractions 0, fmax/N, ..., fmax.
#pragma once

#include <cstdint>

#include "matrix/matrix6.h"
#include "model/meanfield.h"

constexpr int kMaxSteps = 100;

// One entry per volume-fraction step, indices 0..100.
struct PropertyTable {
  Extended e[kMaxSteps + 1];

  constexpr Extended& operator[](int i) { return e[i]; }
  constexpr const Extended& operator[](int i) const { return e[i]; }
};

// The seven result series, moduli in Pa.
struct PropertyTables {
  PropertyTable Eax, Etr, nutrax, nuaxtr, nutrtr, Gaxtr, Gtrtr;
};

// What the dialogue sets once and every later step only reads.
struct ModelParameters {
  Extended Em;       // matrix Young's modulus, Pa
  Extended num;      // matrix Poisson ratio
  Extended Gm;       // matrix shear modulus, Pa
  Extended aspect;   // aspect ratio of the reinforcement, > 0
  Extended fmax;     // largest volume fraction, > 0 and < 1
  std::int16_t nvf;  // number of volume-fraction steps, at most 100
  Matrix6 Cm;        // matrix stiffness, Pa
  Matrix6 Cf;        // reinforcement stiffness, Pa
};

// The volume fraction of step i: (i fmax)/nvf, and 0 for the single step
// of nvf = 0. The sweep and the result files both take it from here.
Extended VolumeFraction(std::int16_t i, Extended fmax, std::int16_t nvf);

// Fills entries 0..nvf of the seven tables with the constants of the
// composite with the Eshelby tensor S; vf and Cres keep the last step's
// values. A negative nvf computes nothing.
void SweepSteps(const ModelParameters& p, const Matrix6& S, Extended& vf, CompositeConstants& Cres, PropertyTables& t);
