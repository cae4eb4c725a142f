#include "output/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/console.h"

namespace {

constexpr int kSignificant = 18;
constexpr int kScientificFrom = 36;  // decimal exponent of 10^36

// The magnitude of x (finite, normal) as 18 significant decimal digits,
// correctly rounded, and the decimal exponent of the first of them.
void SignificantDigits(Extended x, char (&digits)[kSignificant], int& exponent) {
  char buffer[48];
  const Extended magnitude = std::fabs(x);
  std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
  // buffer holds d.ddddddddddddddddde[+-]x...
  digits[0] = buffer[0];
  std::memcpy(digits + 1, buffer + 2, kSignificant - 1);
  exponent = static_cast<int>(std::strtol(buffer + kSignificant + 2, nullptr, 10));
}

void AppendChar(FixedText& t, char c) { t.text[t.length++] = c; }

void Scientific(FixedText& t, bool negative, const char (&digits)[kSignificant], int exponent) {
  AppendChar(t, negative ? '-' : ' ');
  AppendChar(t, digits[0]);
  AppendChar(t, '.');
  for (int k = 1; k < kSignificant; ++k) AppendChar(t, digits[k]);
  AppendChar(t, 'E');
  AppendChar(t, exponent < 0 ? '-' : '+');
  const int e = exponent < 0 ? -exponent : exponent;
  AppendChar(t, static_cast<char>('0' + e / 1000 % 10));
  AppendChar(t, static_cast<char>('0' + e / 100 % 10));
  AppendChar(t, static_cast<char>('0' + e / 10 % 10));
  AppendChar(t, static_cast<char>('0' + e % 10));
}

}  // namespace

FixedText FormatFixed(Extended x, std::int16_t w, std::int16_t decimals) {
  const int d = decimals < 0 ? 0 : decimals > 18 ? 18 : decimals;  // the format has 0 to 18 decimals
  FixedText t{};
  const bool negative = std::signbit(x);
  char digits[kSignificant];
  int exponent = 0;
  const bool zero = std::fpclassify(x) == FP_ZERO || std::fpclassify(x) == FP_SUBNORMAL;
  if (zero) {
    std::memset(digits, '0', sizeof digits);
  } else {
    SignificantDigits(x, digits, exponent);
    if (exponent >= kScientificFrom) {
      Scientific(t, negative, digits, exponent);
      t.blanks = w > t.length ? w - t.length : 0;
      return t;
    }
  }
  // The decimal digit at position p: 0 the units, -1 the first decimal.
  auto digit_at = [&](int p) -> int {
    const int k = exponent - p;
    return zero || k < 0 || k >= kSignificant ? 0 : digits[k] - '0';
  };

  // Digits from the highest integer position down to the last decimal, with
  // one spare place in front for a carry.
  const int top = exponent > 0 ? exponent : 0;
  int kept[kScientificFrom + 1 + 20];
  const int count = top + d + 1;
  kept[0] = 0;
  for (int n = 0; n < count; ++n) kept[n + 1] = digit_at(top - n);
  if (digit_at(-d - 1) >= 5) {
    int n = count;
    while (kept[n] == 9) kept[n--] = 0;
    ++kept[n];
  }

  if (negative) AppendChar(t, '-');
  const int integer_digits = top + 1;
  int first = kept[0] != 0 ? 0 : 1;
  while (first < integer_digits && kept[first] == 0) ++first;  // no leading zeros
  for (int n = first; n <= integer_digits; ++n) AppendChar(t, static_cast<char>('0' + kept[n]));
  if (d > 0) {
    AppendChar(t, '.');
    for (int n = integer_digits + 1; n <= count; ++n) AppendChar(t, static_cast<char>('0' + kept[n]));
  }
  t.blanks = w > t.length ? w - t.length : 0;
  return t;
}

void WriteFixed(const FixedText& t) {
  rt::WriteBlanks(t.blanks);
  rt::Write(std::string_view(t.text, static_cast<std::size_t>(t.length)));
}
