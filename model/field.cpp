#include "model/field.h"

#include "runtime/x87.h"

namespace {

// 20 times the difference over 2^11, as a shadow that differs from the
// value by that much.
Quad Magnified(Extended value, double coarse) {
  return static_cast<Quad>(value) + (static_cast<Quad>(coarse) - static_cast<Quad>(value)) * (Quad(20) / Quad(2048));
}

template <class From, class To>
void Round(const From& from, To& to) {
  for (std::size_t k = 0; k < sizeof from.e / sizeof from.e[0]; ++k) to.e[k] = static_cast<double>(from.e[k]);
}

void MeasureConstants(const OrthotropicConstants& n, const OrthotropicConstantsOf<double>& d, int where,
                      AccuracyMeter& meter) {
  const Extended values[12] = {n.E1, n.E2, n.E3, n.G12, n.G13, n.G23, n.nu12, n.nu13, n.nu21, n.nu23, n.nu31, n.nu32};
  const double coarse[12] = {d.E1, d.E2, d.E3, d.G12, d.G13, d.G23, d.nu12, d.nu13, d.nu21, d.nu23, d.nu31, d.nu32};
  static constexpr const char* kNames[12] = {"E1",   "E2",   "E3",   "G12",  "G13",  "G23",
                                             "nu12", "nu13", "nu21", "nu23", "nu31", "nu32"};
  for (int k = 0; k < 12; ++k) {
    const auto measure = k >= 6 ? &AccuracyMeter::Poisson : &AccuracyMeter::Relative;
    (meter.*measure)(kNames[k], where, values[k], Magnified(values[k], coarse[k]));
  }
}

}  // namespace

void MeasureElement(const CompositeInput& in, const FractionResults& r, const PrincipalAxes& axes,
                    const RotationOf<Extended>* rotation, const OrientedResults& o, int where, AccuracyMeter& meter) {
  const rt::QuietFloatingPoint quiet;
  FractionResultsOf<double> coarse;
  Round(r.stiffness, coarse.stiffness);
  Round(r.alpha, coarse.alpha);
  double a[3], R[3][3];
  for (int i = 0; i < 3; ++i) {
    a[i] = static_cast<double>(axes.a[i]);
    for (int j = 0; j < 3; ++j) R[i][j] = static_cast<double>(axes.R[i][j]);
  }
  const RotationOf<double> turned = RotationOfAxes(R);
  OrientedResultsOf<double> d;
  ComputeOriented(in, coarse, a, rotation != nullptr ? &turned : nullptr, d);
  MeasureConstants(o.principal.constants, d.principal.constants, where, meter);
  if (in.expansion) {
    const Extended scale = ExpansionScale(in);
    static constexpr const char* kNames[3] = {"alpha1", "alpha2", "alpha3"};
    for (int k = 1; k <= 3; ++k) {
      meter.Scaled(kNames[k - 1], where, o.principal.alpha(k), Magnified(o.principal.alpha(k), d.principal.alpha(k)),
                   scale);
    }
  }
  if (rotation == nullptr) return;
  Matrix6Of<Quad> stiffness;
  for (int k = 0; k < 36; ++k) stiffness.e[k] = Magnified(o.stiffness.e[k], d.stiffness.e[k]);
  meter.Elements("stiffness", where, o.stiffness, stiffness);
}
