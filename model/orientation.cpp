#include "model/orientation.h"

#include <Eigen/Eigenvalues>

#include "matrix/lu.h"
#include "runtime/x87.h"

namespace {

// The index pairs of the contracted notation: 11, 22, 33, 23, 13, 12.
constexpr int kPair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};

Extended Delta(int i, int j) { return i == j ? 1.0L : 0.0L; }

// The orthotropic fitted closure: in the principal frame, A1111, A2222 and
// A3333 as polynomials of a1 and a2 (B. E. VerWeyst, PhD thesis,
// University of Illinois at Urbana-Champaign, 1998, p. 47), one
// coefficient for each term of kTerms.
constexpr Extended kOrthotropicFitted[3][15] = {
    {0.636256796880687L, -1.872662963738140L, -4.479708731937380L, 11.958956233232000L, 3.844596924200860L,
     11.342092427815900L, -10.958262606969100L, -20.727799468413200L, -2.116232144710040L, -12.387563285561900L,
     9.815983897167480L, 3.479015105674390L, 11.749291117702600L, 0.508041387366637L, 4.883665977714890L},
    {0.636256796880687L, -3.315272297421460L, -3.037099398254060L, 11.827328596885200L, 6.881539520580440L,
     8.436777467783250L, -15.912066715764100L, -15.151587260630700L, -6.487289336419260L, -8.638914192840160L,
     9.325203434526610L, 7.746837517132950L, 7.481468706244410L, 2.284765316379580L, 3.597722511342540L},
    {2.740532895602530L, -9.121965097826920L, -12.257058703625400L, 34.319901891698700L, 13.829469912194000L,
     25.868475525388400L, -37.702911802938400L, -50.275643192748500L, -10.880176113317400L, -26.963691523971600L,
     27.334679805448800L, 15.265068614865100L, 26.113491400537500L, 3.432138403347790L, 10.611741806606000L},
};

// The terms 1, a1, a2, a1 a2, a1^2, a2^2, a1^2 a2, a1 a2^2, a1^3, a2^3,
// a1^2 a2^2, a1^3 a2, a1 a2^3, a1^4, a2^4.
void Terms(Extended a1, Extended a2, Extended (&t)[15]) {
  t[0] = 1.0L;
  t[1] = a1;
  t[2] = a2;
  t[3] = a1 * a2;
  t[4] = a1 * a1;
  t[5] = a2 * a2;
  t[6] = a1 * a1 * a2;
  t[7] = a1 * a2 * a2;
  t[8] = a1 * a1 * a1;
  t[9] = a2 * a2 * a2;
  t[10] = a1 * a1 * a2 * a2;
  t[11] = a1 * a1 * a1 * a2;
  t[12] = a1 * a2 * a2 * a2;
  t[13] = a1 * a1 * a1 * a1;
  t[14] = a2 * a2 * a2 * a2;
}

Tensor4 Zero4() { return Tensor4{}; }

Tensor4 Linear(const Tensor2& A) {
  Tensor4 t = Zero4();
  const auto& a = A.a;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
          const Extended dd = Delta(i, j) * Delta(k, l) + Delta(i, k) * Delta(j, l) + Delta(i, l) * Delta(j, k);
          const Extended ad = a[i][j] * Delta(k, l) + a[i][k] * Delta(j, l) + a[i][l] * Delta(j, k) +
                              a[k][l] * Delta(i, j) + a[j][l] * Delta(i, k) + a[j][k] * Delta(i, l);
          t.a[i][j][k][l] = -dd / 35.0L + ad / 7.0L;
        }
      }
    }
  }
  return t;
}

Tensor4 Quadratic(const Tensor2& A) {
  Tensor4 t = Zero4();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) t.a[i][j][k][l] = A.a[i][j] * A.a[k][l];
      }
    }
  }
  return t;
}

Extended Determinant(const Tensor2& A) {
  const auto& a = A.a;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

Tensor4 Hybrid(const Tensor2& A) {
  const Extended f = 1.0L - 27.0L * Determinant(A);
  const Tensor4 linear = Linear(A), quadratic = Quadratic(A);
  Tensor4 t = Zero4();
  for (int n = 0; n < 81; ++n) {
    (&t.a[0][0][0][0])[n] = (1.0L - f) * (&linear.a[0][0][0][0])[n] + f * (&quadratic.a[0][0][0][0])[n];
  }
  return t;
}

Tensor4 OrthotropicFitted(const Tensor2& A) {
  Extended a[3], R[3][3];
  PrincipalFrame(A, a, R);
  Extended terms[15];
  Terms(a[0], a[1], terms);
  Extended diagonal[3];  // A1111, A2222, A3333 in the principal frame
  for (int c = 0; c < 3; ++c) {
    Extended sum = 0.0L;
    for (int k = 0; k < 15; ++k) sum = sum + kOrthotropicFitted[c][k] * terms[k];
    diagonal[c] = sum;
  }
  // The rest from the normalisation a_i = sum_j A_iijj: b_i = a_i - A_iiii.
  const Extended b[3] = {a[0] - diagonal[0], a[1] - diagonal[1], a[2] - diagonal[2]};
  Extended pair[3][3] = {};  // A_iijj, i != j
  pair[0][1] = pair[1][0] = (b[0] + b[1] - b[2]) / 2.0L;
  pair[1][2] = pair[2][1] = (b[1] + b[2] - b[0]) / 2.0L;
  pair[0][2] = pair[2][0] = (b[0] + b[2] - b[1]) / 2.0L;
  // In the principal frame A4 has A_iiii and, with its full index symmetry,
  // A_iijj = A_ijij = A_ijji; rotated back, A_ijkl = R_ip R_jq R_kr R_ls A'_pqrs.
  Tensor4 principal = Zero4();
  for (int p = 0; p < 3; ++p) {
    principal.a[p][p][p][p] = diagonal[p];
    for (int q = 0; q < 3; ++q) {
      if (p == q) continue;
      principal.a[p][p][q][q] = pair[p][q];
      principal.a[p][q][p][q] = pair[p][q];
      principal.a[p][q][q][p] = pair[p][q];
    }
  }
  Tensor4 t = Zero4();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
          Extended sum = 0.0L;
          for (int p = 0; p < 3; ++p) {
            for (int q = 0; q < 3; ++q) {
              for (int r = 0; r < 3; ++r) {
                for (int s = 0; s < 3; ++s) {
                  const Extended v = principal.a[p][q][r][s];
                  if (v != 0.0L) sum = sum + R[i][p] * R[j][q] * R[k][r] * R[l][s] * v;
                }
              }
            }
          }
          t.a[i][j][k][l] = sum;
        }
      }
    }
  }
  return t;
}

}  // namespace

bool ClosureOfName(std::string_view name, Closure& closure) {
  for (Closure c : {Closure::kOrthotropic, Closure::kHybrid, Closure::kQuadratic, Closure::kLinear}) {
    if (name == NameOfClosure(c)) {
      closure = c;
      return true;
    }
  }
  return false;
}

const char* NameOfClosure(Closure closure) {
  switch (closure) {
    case Closure::kOrthotropic:
      return "orthotropic";
    case Closure::kHybrid:
      return "hybrid";
    case Closure::kQuadratic:
      return "quadratic";
    case Closure::kLinear:
      break;
  }
  return "linear";
}

Tensor2 OrientationTensor(const Extended (&c)[6]) {
  Tensor2 A{};
  for (int I = 0; I < 6; ++I) {
    A.a[kPair[I][0]][kPair[I][1]] = c[I];
    A.a[kPair[I][1]][kPair[I][0]] = c[I];
  }
  return A;
}

void PrincipalFrame(const Tensor2& A, Extended (&a)[3], Extended (&R)[3][3]) {
  int order[3] = {0, 1, 2};
  Extended values[3];
  Extended vectors[3][3] = {};
  if (A.a[0][1] == 0.0L && A.a[0][2] == 0.0L && A.a[1][2] == 0.0L) {
    for (int i = 0; i < 3; ++i) {
      values[i] = A.a[i][i];
      vectors[i][i] = 1.0L;
    }
  } else {
    // The solver may pass through values that the run's floating-point stop
    // would take for faults; it runs with them masked, in the rounding of
    // the computation it is part of.
    const rt::QuietFloatingPoint quiet(rt::QuietFloatingPoint::Current());
    Eigen::Matrix<Extended, 3, 3> m;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m(i, j) = A.a[i][j];
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<Extended, 3, 3>> solver(m);
    for (int k = 0; k < 3; ++k) {
      values[k] = solver.eigenvalues()(k);
      for (int i = 0; i < 3; ++i) vectors[i][k] = solver.eigenvectors()(i, k);
    }
  }
  // Largest first; equal values keep their order.
  for (int x = 0; x < 3; ++x) {
    for (int y = x + 1; y < 3; ++y) {
      if (values[order[y]] > values[order[x]]) {
        const int t = order[x];
        order[x] = order[y];
        order[y] = t;
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    a[k] = values[order[k]];
    for (int i = 0; i < 3; ++i) R[i][k] = vectors[i][order[k]];
  }
}

Tensor4 ClosureOf(const Tensor2& A, Closure closure) {
  switch (closure) {
    case Closure::kOrthotropic:
      return OrthotropicFitted(A);
    case Closure::kHybrid:
      return Hybrid(A);
    case Closure::kQuadratic:
      return Quadratic(A);
    case Closure::kLinear:
      break;
  }
  return Linear(A);
}

void OrientationAverage(const Matrix6& C, const Tensor2& A, const Tensor4& A4, Matrix6& averaged) {
  // The invariants of the aligned stiffness, axis 3 its axis: the pairs
  // that transverse isotropy makes equal are averaged, so that rounding in
  // C does not tip the average.
  const Extended C11 = (C(1, 1) + C(2, 2)) / 2.0L;
  const Extended C12 = (C(1, 2) + C(2, 1)) / 2.0L;
  const Extended C13 = (C(1, 3) + C(3, 1) + C(2, 3) + C(3, 2)) / 4.0L;
  const Extended C33 = C(3, 3);
  const Extended C44 = (C(4, 4) + C(5, 5)) / 2.0L;
  const Extended B1 = C33 + C11 - 2.0L * C13 - 4.0L * C44;
  const Extended B2 = C13 - C12;
  const Extended B3 = C44 + (C12 - C11) / 2.0L;
  const Extended B4 = C12;
  const Extended B5 = (C11 - C12) / 2.0L;
  const auto& a = A.a;
  for (int I = 0; I < 6; ++I) {
    for (int J = 0; J < 6; ++J) {
      const int i = kPair[I][0], j = kPair[I][1], k = kPair[J][0], l = kPair[J][1];
      averaged(I + 1, J + 1) =
          B1 * A4.a[i][j][k][l] + B2 * (a[i][j] * Delta(k, l) + Delta(i, j) * a[k][l]) +
          B3 * (a[i][k] * Delta(j, l) + a[i][l] * Delta(j, k) + a[j][l] * Delta(i, k) + a[j][k] * Delta(i, l)) +
          B4 * (Delta(i, j) * Delta(k, l)) + B5 * (Delta(i, k) * Delta(j, l) + Delta(i, l) * Delta(j, k));
    }
  }
}

void ConstantsOfStiffness(const Matrix6& C, OrthotropicConstants& c) {
  Matrix6 S;
  MATINV(C, 6, S);
  c.E1 = 1.0L / S(1, 1);
  c.E2 = 1.0L / S(2, 2);
  c.E3 = 1.0L / S(3, 3);
  c.G23 = 1.0L / S(4, 4);
  c.G13 = 1.0L / S(5, 5);
  c.G12 = 1.0L / S(6, 6);
  c.nu12 = -S(2, 1) / S(1, 1);
  c.nu13 = -S(3, 1) / S(1, 1);
  c.nu21 = -S(1, 2) / S(2, 2);
  c.nu23 = -S(3, 2) / S(2, 2);
  c.nu31 = -S(1, 3) / S(3, 3);
  c.nu32 = -S(2, 3) / S(3, 3);
}
