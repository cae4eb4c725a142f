// The readers of typed answers: a real or an integer, one per question.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/extended.h"

enum class AnswerStatus {
  kValue,       // a number, or an empty answer read as 0
  kEndOfInput,  // the input ended before any answer was found
  kInvalid,     // not a number of the accepted form
};

constexpr std::size_t kRealAnswerLimit = 64;
constexpr std::size_t kIntegerAnswerLimit = 32;

// Skips every character of code 32 or less across line ends and takes the
// run of characters above 32 that follows, at most 64 (32) of them; the
// rest of the line is left for the caller to discard. The end-of-file
// character (code 26) gives an empty answer, read as 0.
AnswerStatus ReadRealAnswer(Extended& value);
AnswerStatus ReadIntegerAnswer(std::int32_t& value);

// The conversion of one answer text: [+|-] digits [. digits] [E|e exponent]
// for a real, [+|-] (digits | $ hexdigits) for an integer.
bool ParseReal(std::string_view text, Extended& value);
bool ParseInteger(std::string_view text, std::int32_t& value);

// 10^k correctly rounded, exact up to 10^27; 0 <= k <= 4932.
Extended PowerOfTen(int k);

// The low 16 bits of an answer as a signed 16-bit number.
std::int16_t LowSixteenBits(std::int32_t value);
