#include "model/eshelby.h"

#include "runtime/x87.h"
#include "runtime/xmath.h"

namespace {

// pi as the model has always taken it; every integral is proportional to it
// and every entry of S divides by a multiple of it, so S does not depend on
// its last digits.
constexpr Extended kPi = 3.1415926L;
constexpr Extended kTwoPi = 2.0L * kPi;
constexpr Extended kFourPi = 4.0L * kPi;
constexpr Extended kEightPi = 8.0L * kPi;
constexpr Extended kSixteenPi = 16.0L * kPi;

// exp(ln(x) y), for x > 0.
Extended Power(Extended x, Extended y) { return xm::Exp(xm::Log(x) * y); }

// arctan(sqrt(1 - x x) / x), the arc cosine for 0 < x <= 1.
Extended ArcCos(Extended x) { return xm::Atan(xm::Sqrt(1.0L - x * x) / x); }

// ln(sqrt(x x - 1) + x), the inverse hyperbolic cosine for x >= 1.
Extended ArcCosh(Extended x) { return xm::Log(xm::Sqrt(x * x - 1.0L) + x); }

}  // namespace

EshelbyIntegrals ShapeIntegrals(Extended s) {
  EshelbyIntegrals g{};
  Extended(&a)[4] = g.a;
  Extended(&I)[4] = g.I;
  Extended(&II)[4][4] = g.II;
  if (s < 1.0L) {
    a[1] = 1.0L;
    a[2] = 1.0L;
    a[3] = s;
    const Extended q = (kTwoPi * a[1] * a[1] * a[3]) / Power(a[1] * a[1] - a[3] * a[3], 1.5L);
    I[1] = (ArcCos(s) - xm::Sqrt(1.0L - s * s) * s) * q;
    I[2] = I[1];
    I[3] = kFourPi - 2.0L * I[1];
    II[1][3] = (I[1] - I[3]) / (a[3] * a[3] - a[1] * a[1]);
    II[2][3] = II[1][3];
    II[1][2] = kPi / (a[1] * a[1]) - II[1][3] / 4.0L;
    II[1][1] = II[1][2];
    II[2][2] = II[1][2];
    // s s leaves the normal range for s below about 1e-2466: this
    // division then overflows or divides by zero, but only after the arc
    // cosine of a subnormal s, which overflows first.
    II[3][3] = (kFourPi / rt::After(a[3] * a[3], II[1][3]) - 2.0L * II[1][3]) / 3.0L;
  }
  if (s > 1.0L) {
    a[1] = 1.0L;
    a[2] = 1.0L;
    a[3] = s;
    const Extended q = (kTwoPi * a[3] * a[1] * a[1]) / Power(a[3] * a[3] - a[1] * a[1], 1.5L);
    I[2] = (xm::Sqrt(s * s - 1.0L) * s - ArcCosh(s)) * q;
    I[1] = I[2];
    I[3] = kFourPi - 2.0L * I[2];
    II[2][3] = (I[2] - I[3]) / (a[3] * a[3] - a[1] * a[1]);
    II[1][3] = II[2][3];
    II[1][2] = kPi / (a[1] * a[1]) - II[1][3] / 4.0L;
    II[1][1] = II[1][2];
    II[2][2] = II[1][2];
    II[3][3] = (kFourPi / (a[3] * a[3]) - 2.0L * II[2][3]) / 3.0L;
  }
  if (s == 1.0L) {
    a[1] = 1.0L;
    a[2] = 1.0L;
    a[3] = 1.0L;
    const Extended kFourThirdsPi = kFourPi / 3.0L;
    I[1] = kFourThirdsPi;
    I[2] = kFourThirdsPi;
    I[3] = kFourThirdsPi;
    II[1][1] = kFourPi / ((a[1] * 5.0L) * a[1]);
    II[1][2] = II[1][1];
    II[1][3] = II[1][1];
    II[2][2] = II[1][1];
    II[2][3] = II[1][1];
    II[3][3] = II[1][1];
  }
  II[2][1] = II[1][2];
  II[3][1] = II[1][3];
  II[3][2] = II[2][3];
  return g;
}

void EshelbyTensor(Extended s, Extended nu, Matrix6& S) {
  const EshelbyIntegrals g = ShapeIntegrals(s);
  const Extended(&a)[4] = g.a;
  const Extended(&I)[4] = g.I;
  const Extended(&II)[4][4] = g.II;

  // The identity's zeros stay in the 24 entries outside the normal block and
  // the shear diagonal; all six diagonal entries are computed.
  S = Ident;
  const Extended kappa = 1.0L - nu * 2.0L;
  const Extended d8 = (1.0L - nu) * kEightPi;
  const Extended d16 = (1.0L - nu) * kSixteenPi;
  // At nu = 1 every entry divides by zero, and one whose numerator is 0 is
  // 0/0: each entry is formed after the one before it, so that the first
  // entry's fault is the one met in every build.
  Extended last = 0.0L;
  auto entry = [&last](Extended numerator, Extended denominator) {
    last = rt::After(numerator, last) / denominator;
    return last;
  };
  for (int i = 1; i <= 3; ++i) {
    const int v = i % 3 + 1;
    const int w = v % 3 + 1;
    S(i, i) = entry((a[i] * 3.0L) * a[i] * II[i][i] + kappa * I[i], d8);
    S(i, v) = entry(a[v] * a[v] * II[i][v] - kappa * I[i], d8);
    S(i, w) = entry(a[w] * a[w] * II[i][w] - kappa * I[i], d8);
    S(i + 3, i + 3) = entry(((a[v] * a[v] + a[w] * a[w]) * II[v][w] + kappa * (I[v] + I[w])) * 2.0L, d16);
  }
}
