// LU decomposition, solution and inversion: pivots, factors, the zero-row
// pause and aliasing.
#include "matrix/lu.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <string>

#include "model/stiffness.h"
#include "runtime/console.h"
#include "runtime/runerror.h"
#include "tests/console_capture.h"
#include "tests/matrices.h"
#include "tests/process.h"

namespace {

using testing_support::Irregular;
using testing_support::LeadingBlock;
using testing_support::SameBits;

void ExpectPerm(const IndexVector6& perm, std::initializer_list<int> expected) {
  int i = 1;
  for (int p : expected) EXPECT_EQ(perm(i++), p) << "perm(" << i - 1 << ")";
}

TEST(TinyPivot, IsOneUnitBelowTheNearestTo1em20) {
  EXPECT_EQ(TinyPivot, std::nextafter(1e-20L, 0.0L));
  EXPECT_LT(TinyPivot, 1e-20L);
}

TEST(Lu, IdentityIsLeftUnchanged) {
  Matrix6 F = Ident;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  EXPECT_TRUE(SameBits(F, Ident));
  ExpectPerm(perm, {1, 2, 3, 4, 5, 6});
  Matrix6 Y;
  MATINV(Ident, 6, Y);
  EXPECT_TRUE(SameBits(Y, Ident));
}

TEST(Lu, PermutedIdentityIsItsOwnInverse) {
  const Matrix6 A = LeadingBlock(0, 1, 1, 0);
  Matrix6 F = A;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  ExpectPerm(perm, {2, 2, 3, 4, 5, 6});
  Matrix6 Y;
  MATINV(A, 6, Y);
  EXPECT_TRUE(SameBits(Y, A));
}

TEST(Lu, ImplicitScalingChoosesThePivot) {
  const Matrix6 A = LeadingBlock(2, 100, 1, 1);
  Matrix6 F = A;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  ExpectPerm(perm, {2, 2, 3, 4, 5, 6});
  EXPECT_EQ(F(1, 1), 1.0L);
  EXPECT_EQ(F(1, 2), 1.0L);
  EXPECT_EQ(F(2, 1), 2.0L);
  EXPECT_EQ(F(2, 2), 98.0L);
  Matrix6 Y;
  MATINV(A, 6, Y);
  const long double expected[2][2] = {{-1.0L / 98, 100.0L / 98}, {1.0L / 98, -2.0L / 98}};
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) EXPECT_NEAR(static_cast<double>(Y(i, j)), static_cast<double>(expected[i - 1][j - 1]), 1e-17);
  }
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(Y(i, i), 1.0L);
}

TEST(Lu, TieKeepsTheLowerRow) {
  const Matrix6 A = LeadingBlock(1, 1, 2, -2);
  Matrix6 F = A;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  ExpectPerm(perm, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(F(2, 1), 2.0L);
  EXPECT_EQ(F(2, 2), -4.0L);
  Matrix6 Y;
  MATINV(A, 6, Y);
  EXPECT_EQ(Y(1, 1), 0.5L);
  EXPECT_EQ(Y(1, 2), 0.25L);
  EXPECT_EQ(Y(2, 1), 0.5L);
  EXPECT_EQ(Y(2, 2), -0.25L);
}

TEST(Lu, ColumnWithoutCandidateKeepsRowJAndTakesTinyPivot) {
  const Matrix6 A = LeadingBlock(1, 1, 1, 1);
  Matrix6 F = A;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  ExpectPerm(perm, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(F(2, 2), TinyPivot);
  Matrix6 Y;
  MATINV(A, 6, Y);
  EXPECT_TRUE(std::isfinite(Y(1, 1)));
  EXPECT_GT(std::fabs(Y(1, 1)), 1e19L);
}

TEST(Lu, SolveWithZeroRightHandSide) {
  Matrix6 F = Irregular(0.5L);
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  Vector6 b = Zero6;
  LUSOLV(F, 6, perm, b);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(b(i), 0.0L);
}

TEST(Lu, InverseMayOverwriteItsInput) {
  const Matrix6 A = Irregular(0.5L);
  Matrix6 fresh;
  MATINV(A, 6, fresh);
  Matrix6 a = A;
  MATINV(a, 6, a);
  EXPECT_TRUE(SameBits(a, fresh));
  // And it is an inverse.
  Matrix6 F = A;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  for (int j = 1; j <= 6; ++j) {
    for (int i = 1; i <= 6; ++i) {
      long double s = 0.0L;
      for (int m = 1; m <= 6; ++m) s += A(i, m) * fresh(m, j);
      EXPECT_NEAR(static_cast<double>(s), i == j ? 1.0 : 0.0, 1e-15);
    }
  }
}

TEST(Lu, IsotropicStiffnessFactorsAndCompliance) {
  Matrix6 C;
  long double G;
  IsotropicStiffness(70e9L, 0.3L, C, G);
  Matrix6 F = C;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  ExpectPerm(perm, {1, 2, 3, 4, 5, 6});
  auto near = [](long double x, double expected) {
    return std::fabs(static_cast<double>(x) / expected - 1.0) < 1e-10;
  };
  EXPECT_TRUE(near(F(2, 1), 3.0 / 7.0));
  EXPECT_TRUE(near(F(3, 1), 3.0 / 7.0));
  EXPECT_TRUE(near(F(3, 2), 0.3));
  EXPECT_TRUE(near(F(1, 1), 9.4230769231e10));
  EXPECT_TRUE(near(F(1, 2), 4.0384615385e10));
  EXPECT_TRUE(near(F(2, 2), 7.6923076923e10));
  EXPECT_TRUE(near(F(2, 3), 2.3076923077e10));
  EXPECT_TRUE(near(F(3, 3), 7.0e10));
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(F(i, i), G);

  // The inverse of the stored matrix, by Gauss-Jordan elimination in
  // 113-bit arithmetic: 49 bits more than the routine under test.
  __float128 a[6][12] = {};
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) a[i][j] = C(i + 1, j + 1);
    a[i][6 + i] = 1;
  }
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 6; ++r) {
      if (r == c) continue;
      const __float128 f = a[r][c] / a[c][c];
      for (int k = 0; k < 12; ++k) a[r][k] -= f * a[c][k];
    }
  }
  Matrix6 Y;
  MATINV(C, 6, Y);
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) {
      const __float128 exact = a[i - 1][5 + j] / a[i - 1][i - 1];
      const bool zero = (i <= 3) != (j <= 3) || (i > 3 && i != j);
      if (zero) {
        EXPECT_EQ(Y(i, j), 0.0L) << i << "," << j;
      } else {
        const double relative = static_cast<double>(fabsq((static_cast<__float128>(Y(i, j)) - exact) / exact));
        // Each element passes through several rounded operations: within two
        // units in the last place of the extended format.
        EXPECT_LT(relative, 0x1p-62) << i << "," << j;
      }
    }
  }
  // The compliance: 1/E, -nu/E and 1/G.
  EXPECT_TRUE(near(Y(1, 1), 1.4285714286e-11));
  EXPECT_TRUE(near(Y(1, 2), -4.2857142857e-12));
  EXPECT_TRUE(near(Y(4, 4), 3.7142857143e-11));
}

TEST(ZeroRow, PausesForOneLineBeforeAnyElimination) {
  testing_support::ConsoleCapture console("any key\r\nnext line\r\n");
  Matrix6 F = Ident;
  F(3, 3) = 0.0L;
  F(1, 2) = 5.0L;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);  // floating-point faults are masked in the test process
  EXPECT_EQ(console.Output(), "Pause in LUDCMP - singular matrix\r\n");
  EXPECT_EQ(rt::PeekInput(), 'n');
}

TEST(ZeroRow, EndOfInputEndsThePause) {
  testing_support::ConsoleCapture console;
  Matrix6 F = Ident;
  F(1, 1) = 0.0L;
  IndexVector6 perm;
  LUDCMP(F, 6, perm);
  EXPECT_EQ(console.Output(), "Pause in LUDCMP - singular matrix\r\n");
}

TEST(ZeroRow, ThenStopsWithDivisionByZero) {
  const testing_support::ConsoleCapture console("any key\r\nnext line\r\n");
  Matrix6 F = Ident;
  F(3, 3) = 0.0L;
  EXPECT_EXIT(
      {
        rt::InstallRunTime();
        console.Redirect();
        IndexVector6 perm;
        LUDCMP(F, 6, perm);
      },
      ::testing::ExitedWithCode(200), "");
  const std::string output = console.Output();
  EXPECT_EQ(output.substr(0, 35), "Pause in LUDCMP - singular matrix\r\n");
  EXPECT_EQ(output.substr(35, 21), "Runtime error 200 at ");
  EXPECT_EQ(output.size(), 35u + 33u);
}

}  // namespace
