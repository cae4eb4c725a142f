#include "moritanaka/moritanaka.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "model/eshelby.h"
#include "model/meanfield.h"
#include "model/orientation.h"
#include "model/ranges.h"
#include "model/sweep.h"
#include "output/results.h"
#include "runtime/x87.h"

namespace moritanaka {
namespace {

// The shortest text that reads back as x.
std::string Text(long double x) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
  return std::string(text, r.ptr);
}

void Require(bool in_range, const char* function, const std::string& input, long double value, const char* range) {
  if (!in_range) {
    throw std::invalid_argument(std::string("moritanaka::") + function + ": " + input + " = " + Text(value) +
                                " is out of range; expected " + range);
  }
}

void RequirePhases(const char* function, Isotropic matrix, Isotropic reinforcement) {
  Require(MatrixModulusInRange(matrix.E), function, "matrix.E", matrix.E, kMatrixModulusRange);
  Require(PoissonRatioInRange(matrix.nu), function, "matrix.nu", matrix.nu, kPoissonRatioRange);
  Require(ReinforcementModulusInRange(reinforcement.E), function, "reinforcement.E", reinforcement.E,
          kReinforcementModulusRange);
  Require(PoissonRatioInRange(reinforcement.nu), function, "reinforcement.nu", reinforcement.nu, kPoissonRatioRange);
}

const char* FaultName(int number) {
  switch (number) {
    case 200:
      return "a division by zero";
    case 205:
      return "an overflow";
    default:
      return "an invalid operation";
  }
}

void RequireNoFault(const rt::QuietFloatingPoint& quiet, const char* function, Isotropic matrix,
                    Isotropic reinforcement, long double aspect, long double vf) {
  const int fault = quiet.Fault();
  if (fault != 0) {
    throw std::domain_error(std::string("moritanaka::") + function + ": the computation met " + FaultName(fault) +
                            " for matrix.E = " + Text(matrix.E) + ", matrix.nu = " + Text(matrix.nu) +
                            ", reinforcement.E = " + Text(reinforcement.E) + ", reinforcement.nu = " +
                            Text(reinforcement.nu) + ", aspect = " + Text(aspect) + ", vf = " + Text(vf));
  }
}

Matrix ToArray(const Matrix6& m, bool modulus) {
  Matrix a{};
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) a[i - 1][j - 1] = modulus ? m(i, j) * kPascalToGiga : m(i, j);
  }
  return a;
}

// The run's computation, as the command line makes it for one volume
// fraction: the phases, S, the sweep of that one step, and the aligned
// stiffness Cm M^-1 in Pa.
void AlignedComposite(Isotropic matrix, Isotropic reinforcement, long double aspect, long double vf,
                      CompositeConstants& c, Matrix6& stiffness) {
  ModelParameters p{};
  Extended Ef;
  SetPhases(matrix.E, matrix.nu, reinforcement.E, reinforcement.nu, p, Ef);
  Matrix6 S;
  EshelbyTensor(aspect, p.num, S);
  VolumeFractions fractions;
  fractions.count = 1;
  fractions.vf[0] = vf;
  PropertyTables tables;
  Extended last;
  Matrix6 M;
  SweepSteps(p, S, fractions, last, c, tables, &M);
  CompositeStiffness(p.Cm, M, stiffness);
}

}  // namespace

AlignedResult aligned(Isotropic matrix, Isotropic reinforcement, long double aspect, long double vf) {
  RequirePhases("aligned", matrix, reinforcement);
  Require(AspectRatioInRange(aspect), "aligned", "aspect", aspect, kAspectRatioRange);
  Require(VolumeFractionInRange(vf), "aligned", "vf", vf, kVolumeFractionRange);
  const rt::QuietFloatingPoint quiet;
  CompositeConstants c;
  Matrix6 stiffness;
  AlignedComposite(matrix, reinforcement, aspect, vf, c, stiffness);
  // As the result files show them: moduli times the extended 1e-9.
  AlignedResult r{vf,
                  c.E3 * kPascalToGiga,
                  c.E1 * kPascalToGiga,
                  c.nu13,
                  c.nu31,
                  c.nu12,
                  c.G12 * kPascalToGiga,
                  c.G23 * kPascalToGiga,
                  ToArray(stiffness, true)};
  RequireNoFault(quiet, "aligned", matrix, reinforcement, aspect, vf);
  return r;
}

Matrix eshelby(long double aspect, long double nu) {
  Require(AspectRatioInRange(aspect), "eshelby", "aspect", aspect, kAspectRatioRange);
  Require(PoissonRatioInRange(nu), "eshelby", "nu", nu, kPoissonRatioRange);
  const rt::QuietFloatingPoint quiet;
  Matrix6 S;
  EshelbyTensor(aspect, nu, S);
  const int fault = quiet.Fault();
  if (fault != 0) {
    throw std::domain_error(std::string("moritanaka::eshelby: the computation met ") + FaultName(fault) +
                            " for aspect = " + Text(aspect) + ", nu = " + Text(nu));
  }
  return ToArray(S, false);
}

OrientedResult oriented(Isotropic matrix, Isotropic reinforcement, long double aspect, long double vf,
                        std::array<long double, 6> A, std::string_view closure) {
  RequirePhases("oriented", matrix, reinforcement);
  Require(AspectRatioInRange(aspect), "oriented", "aspect", aspect, kAspectRatioRange);
  Require(VolumeFractionInRange(vf), "oriented", "vf", vf, kVolumeFractionRange);
  Closure kind;
  if (!ClosureOfName(closure, kind)) {
    throw std::invalid_argument("moritanaka::oriented: closure = \"" + std::string(closure) +
                                "\" is not a closure; expected orthotropic, hybrid, quadratic or linear");
  }
  const rt::QuietFloatingPoint quiet;
  const Extended components[6] = {A[0], A[1], A[2], A[3], A[4], A[5]};
  const OrientationCheck check = CheckOrientation(components);
  if (!check.trace_in_range || !check.semi_definite) {
    throw std::invalid_argument(std::string("moritanaka::oriented: A = (") + Text(A[0]) + ", " + Text(A[1]) + ", " +
                                Text(A[2]) + ", " + Text(A[3]) + ", " + Text(A[4]) + ", " + Text(A[5]) +
                                (check.trace_in_range ? ") is not positive semi-definite; expected "
                                                      : ") has a trace other than 1; expected ") +
                                kOrientationRange);
  }
  CompositeConstants c;
  Matrix6 stiffness;
  AlignedComposite(matrix, reinforcement, aspect, vf, c, stiffness);
  Matrix6 averaged;
  OrientationAverage(stiffness, check.A, ClosureOf(check.A, kind), averaged);
  OrthotropicConstants o;
  ConstantsOfStiffness(averaged, o);
  const Extended g = kPascalToGiga;
  OrientedResult r{vf,     o.E1 * g, o.E2 * g, o.E3 * g, o.G12 * g, o.G13 * g, o.G23 * g,
                   o.nu12, o.nu13,   o.nu21,   o.nu23,   o.nu31,    o.nu32,    ToArray(averaged, true)};
  RequireNoFault(quiet, "oriented", matrix, reinforcement, aspect, vf);
  return r;
}

}  // namespace moritanaka
