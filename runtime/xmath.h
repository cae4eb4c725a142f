// Square root, and correctly rounded natural logarithm, exponential and arc
// tangent of extended reals. Each is evaluated with 113-bit intermediates and rounded
// once, so a result can differ from the correctly rounded one only when the
// exact value lies within about 2^-110 of a rounding boundary. Faults are
// those of the extended arithmetic: the logarithm of 0 divides by zero, of a
// negative number is invalid, and an exponential beyond the range overflows.
#pragma once

#include "runtime/extended.h"

namespace xm {

// The x87 unit's own square root, splitting and scaling, written here so
// that the program needs no shared math library.

// The square root, correctly rounded; the root of a negative number is an
// invalid operation.
inline Extended Sqrt(Extended x) {
  __asm__("fsqrt" : "+t"(x));
  return x;
}

// x = f 2^e with f in [1/2, 1), for x finite and not zero (subnormal
// included): the fraction f is exact.
inline Extended Frexp(Extended x, int& e) {
  Extended significand;  // in [1, 2)
  Extended exponent;
  __asm__("fxtract" : "=t"(significand), "=u"(exponent) : "0"(x));
  e = static_cast<int>(exponent) + 1;
  return significand * 0.5L;
}

// x 2^e, rounded once (exact unless the result is subnormal).
inline Extended Ldexp(Extended x, int e) {
  const Extended scale = e;
  __asm__("fscale" : "+t"(x) : "u"(scale));
  return x;
}

Extended Log(Extended x);
Extended Exp(Extended x);
Extended Atan(Extended x);

// The same in quadruple precision, for the shadow of a computation
// (runtime/extended.h): within a few units of 2^-113 relative, with the
// faults masked. The square root is one Newton step from the extended one.
Quad Log(Quad x);
Quad Exp(Quad x);
Quad Atan(Quad x);
Quad Sqrt(Quad x);

// In double, for the check of a computation in a precision 2^11 times
// coarser (model/field.h): the C library's square root, correctly
// rounded.
inline double Sqrt(double x) { return __builtin_sqrt(x); }

// |x| of each real type.
inline Extended Abs(Extended x) { return __builtin_fabsl(x); }
inline Quad Abs(Quad x) { return x < 0 ? -x : x == 0 ? Quad(0) : x; }
inline double Abs(double x) { return __builtin_fabs(x); }

}  // namespace xm
