// The accuracy of what the command line, the library and the module
// return: every value within 1e-9 relative of the model's exact algebra (a
// Poisson ratio near 0 within 1e-12 absolute, an element of a matrix within
// 1e-9 of its largest element), or the inputs are refused.
//
// How far a result is from the exact algebra is estimated during the run:
// the same computation is made again rounded down and rounded up, and the
// two results bracket the one rounded to nearest. Where the algebra loses
// digits (pores in flat spheroids subtract S from 1, a matrix near
// incompressibility divides by 1 - 2 nu, a Poisson ratio near -1 by
// 1 + nu), the lost digits show as a spread of the two: directed rounding
// makes every rounding error of the chain of one sign, so that they add up
// where rounding to nearest lets them partly cancel. The spread was held
// against high-precision evaluations of the exact algebra: it was at least
// the error of the result rounded to nearest, up to about a quarter of it
// more, over pores, flat and needle spheroids, nearly incompressible and
// auxetic phases (tests/reference). A value is accepted when its spread is
// at most a quarter of what is allowed.
#pragma once

#include <string>

#include "matrix/matrix6.h"
#include "runtime/extended.h"

inline constexpr Extended kRelativeAccuracy = 1e-9L;
inline constexpr Extended kPoissonAccuracy = 1e-12L;  // absolute, near 0
// The spread of a value accepted, as a part of its allowance.
inline constexpr Extended kSpreadAllowed = 0.25L;

// The largest spread among the values given to it, in units of what each
// is allowed, and which value that was.
class AccuracyMeter {
 public:
  // A modulus, or any value held to the relative accuracy; a Poisson
  // ratio; each element of a matrix, held against its largest element.
  // `where` counts the volume fractions of a run. A value beyond the
  // extended range (a bound shown as infinite) claims nothing and is left
  // out.
  void Relative(const char* name, int where, Extended nearest, Extended down, Extended up);
  void Poisson(const char* name, int where, Extended nearest, Extended down, Extended up);
  void Elements(const char* name, int where, const Matrix6& nearest, const Matrix6& down, const Matrix6& up);

  // Whether every value given is accurate.
  bool Holds() const { return worst_ <= kSpreadAllowed; }

  // The value with the largest spread: its name, its volume fraction's
  // count, its element (1..6 each) for a matrix, and its spread relative
  // to its value (or to its matrix's largest element).
  struct Worst {
    const char* name = nullptr;
    int where = 0;
    int row = 0, column = 0;
    Extended relative_spread = 0.0L;
  };
  const Worst& WorstValue() const { return worst_value_; }

 private:
  void Take(const Worst& value, Extended spread, Extended allowed);

  Extended worst_ = 0.0L;
  Worst worst_value_;
};
