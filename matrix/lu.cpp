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

namespace {

// Forward and back substitution for several right-hand sides at once, the
// columns of x. Each column goes through exactly the steps of a solution of
// its own; working on all of them row by row lets the x87 unit overlap
// their chains of dependent operations.
template <int kColumns>
void Substitute(const Matrix6& F, std::int16_t n, const IndexVector6& perm, Extended (&x)[6][kColumns]) {
  // first[c] is the first row at which the permuted right-hand side c is
  // not zero; the rows above it take no part in its sums.
  int first[kColumns] = {};
  for (int i = 1; i <= n; ++i) {
    const int q = perm(i);
    for (int c = 0; c < kColumns; ++c) {
      Extended sigma = x[q - 1][c];
      x[q - 1][c] = x[i - 1][c];
      if (first[c] != 0) {
        for (int j = first[c]; j < i; ++j) sigma = sigma - F(i, j) * x[j - 1][c];
      } else if (sigma != 0.0L) {
        first[c] = i;
      }
      x[i - 1][c] = sigma;
    }
  }
  for (int i = n; i >= 1; --i) {
    for (int c = 0; c < kColumns; ++c) {
      Extended sigma = x[i - 1][c];
      for (int j = i + 1; j <= n; ++j) sigma = sigma - F(i, j) * x[j - 1][c];
      x[i - 1][c] = sigma / F(i, i);
    }
  }
}

}  // namespace

void LUSOLV(const Matrix6& F, std::int16_t n, const IndexVector6& perm, Vector6& b) {
  Extended x[6][1];
  for (int i = 1; i <= n; ++i) x[i - 1][0] = b(i);
  Substitute(F, n, perm, x);
  for (int i = 1; i <= n; ++i) b(i) = x[i - 1][0];
}

void MATINV(const Matrix6& A, std::int16_t n, Matrix6& Y) {
  Matrix6 W = A;
  Y = Ident;
  IndexVector6 perm;
  LUDCMP(W, n, perm);
  // Column j of the identity is solved for column j of the inverse; the
  // columns beyond n stay zero in the leading block.
  Extended x[6][6];
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) x[i - 1][j - 1] = Y(i, j);
  }
  Substitute(W, n, perm, x);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) Y(i, j) = x[i - 1][j - 1];
  }
}
