#include "moritanaka/moritanaka.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "model/composite.h"
#include "model/eshelby.h"
#include "model/orientation.h"
#include "model/ranges.h"
#include "model/units.h"
#include "output/shortest.h"
#include "runtime/convert.h"
#include "runtime/runerror.h"
#include "runtime/x87.h"

namespace moritanaka {
namespace {

// The shortest text that reads back as x.
std::string Text(long double x) { return Shortest(x, Form::kExtended); }

std::string Prefix(const char* function) { return std::string("moritanaka::") + function + ": "; }

void Require(bool in_range, const char* function, const std::string& input, long double value, const char* range) {
  if (!in_range) {
    throw std::invalid_argument(Prefix(function) + input + " = " + Text(value) + " is out of range; expected " + range);
  }
}

// Every check runs in the quiet floating-point state of the call, so that
// a comparison with a NaN or a subnormal sets no flag of the caller's and
// meets none of its traps.
void RequireInputs(const char* function, Isotropic matrix, Isotropic reinforcement, long double aspect,
                   const std::vector<long double>& vf) {
  Require(MatrixModulusInRange(matrix.E), function, "matrix.E", matrix.E, kMatrixModulusRange);
  Require(PoissonRatioInRange(matrix.nu), function, "matrix.nu", matrix.nu, kPoissonRatioRange);
  Require(ReinforcementModulusInRange(reinforcement.E), function, "reinforcement.E", reinforcement.E,
          kReinforcementModulusRange);
  Require(PoissonRatioInRange(reinforcement.nu), function, "reinforcement.nu", reinforcement.nu, kPoissonRatioRange);
  Require(AspectRatioInRange(aspect), function, "aspect", aspect, kAspectRatioRange);
  for (long double f : vf) Require(VolumeFractionInRange(f), function, "vf", f, kVolumeFractionRange);
}

std::string InputsText(Isotropic matrix, Isotropic reinforcement, long double aspect) {
  return "matrix.E = " + Text(matrix.E) + ", matrix.nu = " + Text(matrix.nu) + ", reinforcement.E = " +
         Text(reinforcement.E) + ", reinforcement.nu = " + Text(reinforcement.nu) + ", aspect = " + Text(aspect);
}

void RequireNoFault(const rt::QuietFloatingPoint& quiet, const char* function, const std::string& inputs) {
  const int fault = quiet.Fault();
  if (fault != 0) {
    throw std::domain_error(Prefix(function) + "the computation met " + rt::FaultName(fault) + " for " + inputs);
  }
}

void RequireAccuracy(const AccuracyMeter& meter, const char* function, const std::string& inputs,
                     const std::vector<long double>& vf) {
  if (meter.Holds()) return;
  const AccuracyMeter::Worst& w = meter.WorstValue();
  std::string what = w.name;
  if (w.row != 0) what += "[" + Shortest(w.row - 1) + "][" + Shortest(w.column - 1) + "]";
  if (w.where >= 0) what += " at vf = " + Text(vf[static_cast<std::size_t>(w.where)]);
  throw std::invalid_argument(Prefix(function) + "these inputs are beyond what the model computes to 1e-9: " +
                              "the arithmetic moves " + what + " by " + Shortest(w.relative_error, Form::kDouble, 2) +
                              " of its value, for " + inputs);
}

Matrix ToArray(const Matrix6& m, bool modulus) {
  Matrix a{};
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) a[i - 1][j - 1] = modulus ? m(i, j) * kPascalToGiga : m(i, j);
  }
  return a;
}

// The pipeline at every fraction, checked for faults and for accuracy.
std::vector<FractionResults> Compute(const char* function, const CompositeInput& in, const std::string& inputs,
                                     const std::vector<long double>& vf, const rt::QuietFloatingPoint& quiet) {
  Composite c;
  PrepareComposite(in, c);
  std::vector<FractionResults> at(vf.size());
  for (std::size_t k = 0; k < vf.size(); ++k) ComputeFraction(in, c, vf[k], false, at[k]);
  RequireNoFault(quiet, function, inputs);
  AccuracyMeter meter;
  MeasureAccuracy(in, c, vf.data(), at.data(), static_cast<int>(vf.size()), {true, true, false, false}, meter);
  RequireAccuracy(meter, function, inputs, vf);
  return at;
}

}  // namespace

const char* version() { return MORITANAKA_VERSION; }

long double number(std::string_view text, std::string_view what) {
  const rt::QuietFloatingPoint quiet;
  Extended value;
  if (text.empty() || text.size() > kRealAnswerLimit || !ParseReal(text, value)) {
    std::string shown;
    for (char c : text.substr(0, 80)) shown += c >= ' ' && c < 127 ? std::string(1, c) : "?";
    throw std::invalid_argument("moritanaka: " + std::string(what) + " = '" + shown +
                                "' is not a number: expected [+|-]digits[.digits][e exponent], at most 64 characters");
  }
  return value;
}

long double number(double x, std::string_view what) {
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
  return number(std::string_view(text, static_cast<std::size_t>(r.ptr - text)), what);
}

AlignedResult aligned(Isotropic matrix, Isotropic reinforcement, long double aspect, long double vf) {
  return aligned(matrix, reinforcement, aspect, std::vector<long double>{vf}).front();
}

std::vector<AlignedResult> aligned(Isotropic matrix, Isotropic reinforcement, long double aspect,
                                   const std::vector<long double>& vf) {
  const rt::QuietFloatingPoint quiet;
  RequireInputs("aligned", matrix, reinforcement, aspect, vf);
  const CompositeInput in{matrix.E, matrix.nu, reinforcement.E, reinforcement.nu, aspect, false, {}, {}, {}};
  const std::vector<FractionResults> at =
      Compute("aligned", in, InputsText(matrix, reinforcement, aspect), vf, quiet);
  std::vector<AlignedResult> results;
  for (std::size_t k = 0; k < vf.size(); ++k) {
    // As the result files show them: moduli times the extended 1e-9.
    const CompositeConstants& c = at[k].aligned;
    const Extended g = kPascalToGiga;
    results.push_back({vf[k], c.E3 * g, c.E1 * g, c.nu13, c.nu31, c.nu12, c.G12 * g, c.G23 * g,
                       ToArray(at[k].stiffness, true)});
  }
  return results;
}

Matrix eshelby(long double aspect, long double nu) {
  const rt::QuietFloatingPoint quiet;
  Require(AspectRatioInRange(aspect), "eshelby", "aspect", aspect, kAspectRatioRange);
  Require(PoissonRatioInRange(nu), "eshelby", "nu", nu, kPoissonRatioRange);
  Matrix6 S;
  EshelbyTensor(aspect, nu, S);
  const std::string inputs = "aspect = " + Text(aspect) + ", nu = " + Text(nu);
  RequireNoFault(quiet, "eshelby", inputs);
  AccuracyMeter meter;
  MeasureEshelbyAccuracy(aspect, nu, S, meter);
  RequireAccuracy(meter, "eshelby", inputs, {});
  return ToArray(S, false);
}

OrientedResult oriented(Isotropic matrix, Isotropic reinforcement, long double aspect, long double vf,
                        std::array<long double, 6> A, std::string_view closure) {
  return oriented(matrix, reinforcement, aspect, std::vector<long double>{vf}, A, closure).front();
}

std::vector<OrientedResult> oriented(Isotropic matrix, Isotropic reinforcement, long double aspect,
                                     const std::vector<long double>& vf, std::array<long double, 6> A,
                                     std::string_view closure) {
  const rt::QuietFloatingPoint quiet;
  RequireInputs("oriented", matrix, reinforcement, aspect, vf);
  Closure kind;
  if (!ClosureOfName(closure, kind)) {
    throw std::invalid_argument("moritanaka::oriented: closure = \"" + std::string(closure) +
                                "\" is not a closure; expected orthotropic, hybrid, quadratic or linear");
  }
  const Extended components[6] = {A[0], A[1], A[2], A[3], A[4], A[5]};
  const OrientationCheck check = CheckOrientation(components);
  if (!check.trace_in_range || !check.semi_definite) {
    throw std::invalid_argument(std::string("moritanaka::oriented: A = (") + Text(A[0]) + ", " + Text(A[1]) + ", " +
                                Text(A[2]) + ", " + Text(A[3]) + ", " + Text(A[4]) + ", " + Text(A[5]) +
                                (check.trace_in_range ? ") is not positive semi-definite; expected "
                                                      : ") has a trace other than 1; expected ") +
                                kOrientationRange);
  }
  const CompositeInput in{matrix.E, matrix.nu, reinforcement.E, reinforcement.nu, aspect, true, check.A, check.axes, kind};
  const std::vector<FractionResults> at =
      Compute("oriented", in, InputsText(matrix, reinforcement, aspect), vf, quiet);
  std::vector<OrientedResult> results;
  for (std::size_t k = 0; k < vf.size(); ++k) {
    const OrthotropicConstants& o = at[k].oriented;
    const Extended g = kPascalToGiga;
    results.push_back({vf[k], o.E1 * g, o.E2 * g, o.E3 * g, o.G12 * g, o.G13 * g, o.G23 * g, o.nu12, o.nu13, o.nu21,
                       o.nu23, o.nu31, o.nu32, ToArray(at[k].oriented_stiffness, true)});
  }
  return results;
}

}  // namespace moritanaka
