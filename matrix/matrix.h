// Products, sums and scaling of 6x6 matrices and 6-vectors. Every input is
// read as a value: an output may be the same object as an input.
#pragma once

#include <cstdint>

#include "matrix/matrix6.h"

// R = A x B, each element summed over m = 1..6 in ascending order.
void MATMUL(const Matrix6& A, const Matrix6& B, Matrix6& R);
// y = A x v.
void MATVEC(const Matrix6& A, const Vector6& v, Vector6& y);
// R = x A.
void MATSCL(const Matrix6& A, Extended x, Matrix6& R);
// R = A + k B.
void MATADD(const Matrix6& A, const Matrix6& B, Matrix6& R, std::int16_t k);
