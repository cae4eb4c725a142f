// The program's one real type: the x87 double-extended format.
#pragma once

#include <cfloat>
#include <limits>

using Extended = long double;

// The shadow of a result: the same computation in quadruple precision
// (113-bit significand, in software), against which what the command line
// and the library return is held (model/accuracy.h). 2^-49 of the
// extended rounding, it leaves the error of the extended result alone in
// their difference.
using Quad = __float128;

static_assert(LDBL_MANT_DIG == 64 && std::numeric_limits<Extended>::max_exponent == 16384 &&
                  std::numeric_limits<Extended>::min_exponent == -16381,
              "moritanaka needs long double to be the 80-bit extended format with a 64-bit significand");
