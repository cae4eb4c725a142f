// The program's one real type: the x87 double-extended format.
#pragma once

#include <cfloat>
#include <limits>

using Extended = long double;

static_assert(LDBL_MANT_DIG == 64 && std::numeric_limits<Extended>::max_exponent == 16384 &&
                  std::numeric_limits<Extended>::min_exponent == -16381,
              "moritanaka needs long double to be the 80-bit extended format with a 64-bit significand");
