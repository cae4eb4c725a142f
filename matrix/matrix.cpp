#include "matrix/matrix.h"

// Each element of a product is its own sum over m = 1..6 in ascending
// order. A row of them is formed side by side: each extended load serves
// several products, and the x87 unit is not left waiting for each addition
// in turn. The output is written in place unless it is also an input.

void MATMUL(const Matrix6& A, const Matrix6& B, Matrix6& R) {
  Matrix6 work;
  Matrix6& out = (&R == &A || &R == &B) ? work : R;
  for (int i = 1; i <= 6; ++i) {
    Extended s1 = 0.0L, s2 = 0.0L, s3 = 0.0L, s4 = 0.0L, s5 = 0.0L, s6 = 0.0L;
    for (int m = 1; m <= 6; ++m) {
      const Extended a = A(i, m);
      s1 = s1 + a * B(m, 1);
      s2 = s2 + a * B(m, 2);
      s3 = s3 + a * B(m, 3);
      s4 = s4 + a * B(m, 4);
      s5 = s5 + a * B(m, 5);
      s6 = s6 + a * B(m, 6);
    }
    out(i, 1) = s1;
    out(i, 2) = s2;
    out(i, 3) = s3;
    out(i, 4) = s4;
    out(i, 5) = s5;
    out(i, 6) = s6;
  }
  if (&out != &R) R = out;
}

void MATVEC(const Matrix6& A, const Vector6& v, Vector6& y) {
  Vector6 work;
  Vector6& out = &y == &v ? work : y;
  for (int i = 1; i <= 6; i += 3) {
    Extended s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
    for (int m = 1; m <= 6; ++m) {
      const Extended x = v(m);
      s1 = s1 + A(i, m) * x;
      s2 = s2 + A(i + 1, m) * x;
      s3 = s3 + A(i + 2, m) * x;
    }
    out(i) = s1;
    out(i + 1) = s2;
    out(i + 2) = s3;
  }
  if (&out != &y) y = out;
}

void MATSCL(const Matrix6& A, Extended x, Matrix6& R) {
  for (int k = 0; k < 36; ++k) R.e[k] = A.e[k] * x;
}

void MATADD(const Matrix6& A, const Matrix6& B, Matrix6& R, std::int16_t k) {
  const Extended factor = k;
  for (int e = 0; e < 36; ++e) R.e[e] = factor * B.e[e] + A.e[e];
}
