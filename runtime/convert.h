// The conversion of number texts, the same for a typed answer and for a
// number on the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/extended.h"

// The longest text taken as a real and as an integer.
constexpr std::size_t kRealAnswerLimit = 64;
constexpr std::size_t kIntegerAnswerLimit = 32;

// [+|-] digits [. digits] [E|e exponent] for a real, in extended precision
// with rounding to nearest: the digits as one whole number, scaled by the
// power of ten; too large for the extended range is not a number, too
// small becomes 0 or subnormal. [+|-] (digits | $ hexdigits) for an
// integer of 32 bits. False, and a value of 0, for any other text.
bool ParseReal(std::string_view text, Extended& value);
bool ParseInteger(std::string_view text, std::int32_t& value);

// 10^k correctly rounded, exact up to 10^27; 0 <= k <= 4932.
Extended PowerOfTen(int k);

// The low 16 bits of an integer as a signed 16-bit number.
std::int16_t LowSixteenBits(std::int32_t value);
