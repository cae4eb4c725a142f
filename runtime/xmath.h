// Correctly rounded natural logarithm, exponential and arc tangent of
// extended reals. Each is evaluated with 113-bit intermediates and rounded
// once, so a result can differ from the correctly rounded one only when the
// exact value lies within about 2^-110 of a rounding boundary. Faults are
// those of the extended arithmetic: the logarithm of 0 divides by zero, of a
// negative number is invalid, and an exponential beyond the range overflows.
#pragma once

#include "runtime/extended.h"

namespace xm {

Extended Log(Extended x);
Extended Exp(Extended x);
Extended Atan(Extended x);

}  // namespace xm
