#include "matrix/lu.h"

#include <cmath>

#include "runtime/console.h"

namespace {

void PauseForSingularMatrix() {
  rt::WriteLine("Pause in LUDCMP - singular matrix");
  rt::FlushConsole();
  rt::DiscardLine();
}

}  // namespace

void LUDCMP(Matrix6& F, std::int16_t n, IndexVector6& perm) {
  Extended scale[6];
  for (int i = 1; i <= n; ++i) {
    Extended big = 0.0L;
    for (int j = 1; j <= n; ++j) {
      const Extended a = std::fabs(F(i, j));
      if (a > big) big = a;
    }
    if (big == 0.0L) PauseForSingularMatrix();
    scale[i - 1] = 1.0L / big;
  }

  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      Extended sigma = F(i, j);
      for (int k = 1; k < i; ++k) sigma = sigma - F(i, k) * F(k, j);
      F(i, j) = sigma;
    }

    // A column in which no candidate weighs more than zero keeps row j.
    Extended big = 0.0L;
    int p = j;
    for (int i = j; i <= n; ++i) {
      Extended sigma = F(i, j);
      for (int k = 1; k < j; ++k) sigma = sigma - F(i, k) * F(k, j);
      F(i, j) = sigma;
      const Extended weight = std::fabs(sigma) * scale[i - 1];
      if (weight > big) {
        big = weight;
        p = i;
      }
    }

    if (p != j) {
      for (int k = 1; k <= n; ++k) {
        const Extended t = F(p, k);
        F(p, k) = F(j, k);
        F(j, k) = t;
      }
      scale[p - 1] = scale[j - 1];
    }
    perm(j) = static_cast<std::int16_t>(p);

    if (j < n) {
      if (F(j, j) == 0.0L) F(j, j) = TinyPivot;
      const Extended r = 1.0L / F(j, j);
      for (int i = j + 1; i <= n; ++i) F(i, j) = F(i, j) * r;
    }
  }
  if (F(n, n) == 0.0L) F(n, n) = TinyPivot;
}

void LUSOLV(const Matrix6& F, std::int16_t n, const IndexVector6& perm, Vector6& b) {
  // f is the first row at which the permuted right-hand side is not zero;
  // the rows above it take no part in the sums.
  int f = 0;
  for (int i = 1; i <= n; ++i) {
    const int q = perm(i);
    Extended sigma = b(q);
    b(q) = b(i);
    if (f != 0) {
      for (int j = f; j < i; ++j) sigma = sigma - F(i, j) * b(j);
    } else if (sigma != 0.0L) {
      f = i;
    }
    b(i) = sigma;
  }
  for (int i = n; i >= 1; --i) {
    Extended sigma = b(i);
    for (int j = i + 1; j <= n; ++j) sigma = sigma - F(i, j) * b(j);
    b(i) = sigma / F(i, i);
  }
}

void MATINV(const Matrix6& A, std::int16_t n, Matrix6& Y) {
  Matrix6 W = A;
  Y = Ident;
  IndexVector6 perm;
  LUDCMP(W, n, perm);
  for (int j = 1; j <= n; ++j) {
    Vector6 u;
    for (int i = 1; i <= n; ++i) u(i) = Y(i, j);
    LUSOLV(W, n, perm, u);
    for (int i = 1; i <= n; ++i) Y(i, j) = u(i);
  }
}
