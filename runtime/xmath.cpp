#include "runtime/xmath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace xm {
namespace {

// ln 2 and pi/2 as a rounded extended value and its remainder.
constexpr Extended kLn2Hi = 0xB17217F7D1CF79ACp-64L;
constexpr Extended kLn2Lo = -0xD871319FF0342543p-130L;
constexpr Extended kHalfPiHi = 0xC90FDAA22168C235p-63L;
constexpr Extended kHalfPiLo = -0xECE675D1FC8F8CBBp-129L;

// Beyond these the exponential overflows, or is below every subnormal.
constexpr Extended kExpOverflowFrom = 11357.0L;
constexpr Extended kExpZeroBelow = -11500.0L;

Quad Ln2() { return static_cast<Quad>(kLn2Hi) + static_cast<Quad>(kLn2Lo); }

// 2^k for a normal quad exponent, -16382 <= k <= 16383.
Quad PowerOfTwo(int k) {
  const std::uint64_t high = static_cast<std::uint64_t>(k + 16383) << 48;
  const std::uint64_t low = 0;
  Quad q;
  std::memcpy(&q, &low, sizeof low);
  std::memcpy(reinterpret_cast<unsigned char*>(&q) + 8, &high, sizeof high);
  return q;
}

Quad Scale(Quad q, int k) {
  if (k > 16383) return q * PowerOfTwo(16383) * PowerOfTwo(k - 16383);
  if (k < -16382) return q * PowerOfTwo(-16382) * PowerOfTwo(k + 16382);
  return q * PowerOfTwo(k);
}

// Square root of y in [1, 2]: one Newton step from the extended root.
Quad QuadSqrt(Quad y) {
  const Quad s = Sqrt(static_cast<Extended>(y));
  return (s + y / s) / 2;
}

// The overflow of the extended arithmetic itself, so that the run stops as
// for any other overflow.
Extended Overflow() {
  volatile Extended largest = LDBL_MAX;
  return largest * 2.0L;
}

// 1/(2n + 1) and (-1)^n/(2n + 1), the coefficients of the series of atanh
// and atan, each the correctly rounded quotient, as the division in the
// loop makes it: taken from a table, the series keep every bit and lose
// a software division a term.
struct OddReciprocals {
  Quad plain[27];
  Quad alternating[27];
  constexpr OddReciprocals() : plain(), alternating() {
    for (int n = 0; n < 27; ++n) {
      plain[n] = Quad(1) / (2 * n + 1);
      alternating[n] = Quad(n % 2 == 0 ? 1 : -1) / (2 * n + 1);
    }
  }
};
constexpr OddReciprocals kOdd;

// 2 atanh u, u = (m - 1)/(m + 1), plus e ln 2: the logarithm of m 2^e for
// m in [sqrt(1/2), sqrt(2)).
Quad LogOfReduced(Quad m, int e) {
  const Quad u = (m - 1) / (m + 1);
  const Quad u2 = u * u;
  constexpr int kTerms = 24;  // |u| <= 0.1716: the next term is below 2^-115
  Quad series = kOdd.plain[kTerms];
  for (int n = kTerms - 1; n >= 0; --n) series = series * u2 + kOdd.plain[n];
  return static_cast<Quad>(e) * Ln2() + 2 * u * series;
}

// The exponential of k ln 2 + r, |r| <= ln 2 / 2 (and a little more for a
// quadruple argument, where the series has terms to spare).
Quad ExpOfReduced(Quad r, int k) {
  constexpr int kTerms = 27;  // |r| <= 0.347: r^27/27! is below 2^-115
  Quad series = 1;
  for (int n = kTerms; n >= 1; --n) series = 1 + series * r / n;
  return Scale(series, k);
}

// atan a for 0 <= a, as pi/2 - atan(1/a) above 1.
Quad AtanOfMagnitude(Quad a) {
  const bool inverted = a > 1;
  if (inverted) a = 1 / a;
  // atan a = 2 atan(a / (1 + sqrt(1 + a^2))), twice: |a| <= tan(pi/16).
  for (int halving = 0; halving < 2; ++halving) a = a / (1 + QuadSqrt(1 + a * a));
  const Quad a2 = a * a;
  constexpr int kTerms = 26;  // a^2 <= 0.0396: the next term is below 2^-115
  Quad series = kOdd.alternating[kTerms];
  for (int n = kTerms - 1; n >= 0; --n) series = series * a2 + kOdd.alternating[n];
  const Quad result = 4 * a * series;
  return inverted ? (static_cast<Quad>(kHalfPiHi) + static_cast<Quad>(kHalfPiLo)) - result : result;
}

// The sign bit and the biased exponent of a quadruple number.
std::uint16_t QuadTop(Quad q) {
  std::uint16_t top;
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&q) + 14, sizeof top);
  return top;
}

bool QuadFinite(Quad q) { return (QuadTop(q) & 0x7FFF) != 0x7FFF; }

}  // namespace

Extended Log(Extended x) {
  if (x == 0.0L) return -1.0L / (x - x);
  if (x < 0.0L) return (x - x) / (x - x);
  if (!std::isfinite(x)) return x;
  // x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh u.
  int e;
  Extended m = Frexp(x, e);
  if (m < 0.70710678118654752440L) {
    m *= 2.0L;
    --e;
  }
  return static_cast<Extended>(LogOfReduced(m, e));
}

Extended Exp(Extended x) {
  if (!std::isfinite(x)) return x;
  if (x > kExpOverflowFrom) return Overflow();
  if (x < kExpZeroBelow) return 0.0L;
  // x = k ln 2 + r with |r| <= ln 2 / 2; k ln 2 is exact in two parts.
  const int k = static_cast<int>(std::floor(x / kLn2Hi + 0.5L));
  const Quad r = (static_cast<Quad>(x) - static_cast<Quad>(k) * kLn2Hi) - static_cast<Quad>(k) * kLn2Lo;
  const Quad result = ExpOfReduced(r, k);
  // Rounded to extended, anything from the midpoint above the largest
  // finite number up overflows.
  const Quad overflow_from = static_cast<Quad>(LDBL_MAX) + static_cast<Quad>(Ldexp(1.0L, 16319));
  if (result >= overflow_from) return Overflow();
  return static_cast<Extended>(result);
}

Extended Atan(Extended x) {
  if (std::isnan(x)) return x;
  const bool negative = x < 0.0L;
  const Quad result = AtanOfMagnitude(negative ? -static_cast<Quad>(x) : static_cast<Quad>(x));
  return static_cast<Extended>(negative ? -result : result);
}

// The shadow's functions take the same steps in quadruple precision and
// keep it: the shadow runs with every fault masked, and its values stay
// within the extended range wherever the program's do.

Quad Log(Quad x) {
  if (!(x > 0) || !QuadFinite(x)) return x > 0 ? x : x == 0 ? -1 / (x - x) : (x - x) / (x - x);
  // The exponent from the extended value, the fraction exactly in quad.
  int e;
  Frexp(static_cast<Extended>(x), e);
  Quad m = Scale(x, -e);
  if (m < Quad(0.5)) {  // the extended value rounded up to the next power of two
    m *= 2;
    --e;
  }
  if (m < 0.70710678118654752440L) {
    m *= 2;
    --e;
  }
  return LogOfReduced(m, e);
}

Quad Exp(Quad x) {
  if (!QuadFinite(x) || x > kExpOverflowFrom) return x > 0 ? x * x * PowerOfTwo(16383) : x;
  if (x < kExpZeroBelow) return 0;
  const int k = static_cast<int>(std::floor(static_cast<Extended>(x) / kLn2Hi + 0.5L));
  return ExpOfReduced((x - static_cast<Quad>(k) * kLn2Hi) - static_cast<Quad>(k) * kLn2Lo, k);
}

Quad Atan(Quad x) {
  if (x != x) return x;
  return x < 0 ? -AtanOfMagnitude(-x) : AtanOfMagnitude(x);
}

Quad Sqrt(Quad y) {
  if (!(y > 0)) return y == 0 ? y : (y - y) / (y - y);
  // One Newton step from the extended root, whose error is below 2^-64.
  const Quad s = Sqrt(static_cast<Extended>(y));
  return (s + y / s) / 2;
}

}  // namespace xm
