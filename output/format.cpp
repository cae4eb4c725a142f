#include "output/format.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/console.h"

namespace {

constexpr int kScientificFrom = 36;  // decimal exponent of 10^36

using U128 = unsigned __int128;

// 10^k for k = 0..38, the powers below 2^127.
struct PowersOfTen {
  U128 p[39];
  constexpr PowersOfTen() : p() {
    p[0] = 1;
    for (int k = 1; k < 39; ++k) p[k] = p[k - 1] * 10;
  }
};
constexpr PowersOfTen kPowers;
constexpr std::uint64_t kLowest18 = 100000000000000000ull;  // 10^17

// m 10^k (m below 2^64, 10^k below 2^127) as three 64-bit words, lowest first.
void Product(std::uint64_t m, U128 power, std::uint64_t (&w)[3]) {
  const U128 low = static_cast<U128>(m) * static_cast<std::uint64_t>(power);
  const U128 high = static_cast<U128>(m) * static_cast<std::uint64_t>(power >> 64);
  const U128 middle = (low >> 64) + static_cast<std::uint64_t>(high);
  w[0] = static_cast<std::uint64_t>(low);
  w[1] = static_cast<std::uint64_t>(middle);
  w[2] = static_cast<std::uint64_t>(middle >> 64) + static_cast<std::uint64_t>(high >> 64);
}

// Bits s to s + 63 of the three words (s from 1 to 191).
std::uint64_t BitsFrom(const std::uint64_t (&w)[3], int s) {
  const int q = s / 64, r = s % 64;
  const std::uint64_t next = q + 1 < 3 ? w[q + 1] : 0;
  return r == 0 ? w[q] : (w[q] >> r) | (next << (64 - r));
}

// Whether any of bits 0 to b - 1 is set (b from 0 to 191).
bool AnyBelow(const std::uint64_t (&w)[3], int b) {
  for (int q = 0; q < b / 64; ++q) {
    if (w[q] != 0) return true;
  }
  return b % 64 != 0 && (w[b / 64] & ((std::uint64_t{1} << (b % 64)) - 1)) != 0;
}

// The magnitude x, normal and from 10^-21 to below 10^18, as an 18-digit
// integer n rounded to nearest with ties to even, x = n 10^(exponent - 17):
// x = m 2^-s exactly, so n is the integer part of m 10^k / 2^s, rounded by
// the bits below it. False outside that range.
bool ExactDigits(Extended x, std::uint64_t& n, int& exponent) {
  if (!(x >= 1e-21L && x < 1e18L)) return false;
  int binary;
  const Extended fraction = std::frexp(x, &binary);  // x = fraction 2^binary, fraction in [1/2, 1)
  const std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const int s = 64 - binary;
  // A first guess of the decimal exponent, mended below when it is one off.
  exponent = static_cast<int>(std::floor((binary - 1) * 0.30102999566398119521L));
  for (;;) {
    const int k = 17 - exponent;
    if (k < 0 || k > 38) return false;
    std::uint64_t w[3];
    Product(m, kPowers.p[k], w);
    // The product is below 2^64 2^s whenever the guess is at most one off.
    std::uint64_t integer = BitsFrom(w, s);
    if (s + 64 < 192 && BitsFrom(w, s + 64) != 0) {
      ++exponent;
      continue;
    }
    if (integer >= 10 * kLowest18) {
      ++exponent;
      continue;
    }
    if (integer < kLowest18) {
      --exponent;
      continue;
    }
    const bool half = (w[(s - 1) / 64] >> ((s - 1) % 64)) & 1u;
    if (half && (AnyBelow(w, s - 1) || (integer & 1u) != 0)) ++integer;
    if (integer == 10 * kLowest18) {
      integer = kLowest18;
      ++exponent;
    }
    n = integer;
    return true;
  }
}

}  // namespace

void SignificantDigits(Extended x, char (&digits)[kSignificant], int& exponent) {
  const Extended magnitude = std::fabs(x);
  std::uint64_t n;
  if (ExactDigits(magnitude, n, exponent)) {
    for (int k = kSignificant - 1; k >= 0; --k, n /= 10) digits[k] = static_cast<char>('0' + n % 10);
    return;
  }
  // Elsewhere the C library's conversion, which is correctly rounded.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
  // buffer holds d.ddddddddddddddddde[+-]x...
  digits[0] = buffer[0];
  std::memcpy(digits + 1, buffer + 2, kSignificant - 1);
  exponent = static_cast<int>(std::strtol(buffer + kSignificant + 2, nullptr, 10));
}

namespace {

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

void WriteFixed(rt::OutputStream& s, const FixedText& t) {
  rt::WriteBlanks(s, t.blanks);
  rt::Write(s, std::string_view(t.text, static_cast<std::size_t>(t.length)));
}

void MATPRT(const Matrix6& M) {
  for (int i = 1; i <= 6; ++i) {
    rt::WriteLineEnd();
    for (int j = 1; j <= 6; ++j) WriteFixed(rt::Console(), FormatFixed(M(i, j), 15, 7));
  }
  rt::WriteLineEnd();
}
