#include "matrix/matrix.h"

void MATMUL(const Matrix6& A, const Matrix6& B, Matrix6& R) {
  Matrix6 out;
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) {
      Extended s = 0.0L;
      for (int m = 1; m <= 6; ++m) s = s + A(i, m) * B(m, j);
      out(i, j) = s;
    }
  }
  R = out;
}

void MATVEC(const Matrix6& A, const Vector6& v, Vector6& y) {
  Vector6 out;
  for (int i = 1; i <= 6; ++i) {
    Extended s = 0.0L;
    for (int m = 1; m <= 6; ++m) s = s + A(i, m) * v(m);
    out(i) = s;
  }
  y = out;
}

void MATSCL(const Matrix6& A, Extended x, Matrix6& R) {
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) R(i, j) = A(i, j) * x;
  }
}

void MATADD(const Matrix6& A, const Matrix6& B, Matrix6& R, std::int16_t k) {
  const Extended factor = k;
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) R(i, j) = factor * B(i, j) + A(i, j);
  }
}
