#include "model/composite.h"

#include <limits>
#include <utility>

#include "model/bounds.h"
#include "model/eshelby.h"
#include "runtime/x87.h"

void PrepareComposite(const CompositeInput& in, Composite& c) {
  SetPhases(in.Em, in.num, in.Ef, in.nuf, c.p, c.Ef);
  c.nuf = in.nuf;
  c.p.aspect = in.aspect;
  EshelbyTensor(in.aspect, c.p.num, c.S);
  PrepareSharedSteps(c.S, c.p.Cf, c.p.Cm, c.shared);
  if (in.oriented) c.A4 = ClosureOf(in.A, in.closure);
}

namespace {

// A bound computed with its faults masked: one beyond the range is shown
// as infinite rather than stopping the estimate beside it.
void Bound(void (*bound)(Extended, Extended, Extended, Extended, Extended, CompositeConstants&), const Composite& c,
           Extended vf, CompositeConstants& C) {
  const rt::QuietFloatingPoint quiet(rt::QuietFloatingPoint::Current());
  bound(c.p.Em, c.p.num, c.Ef, c.nuf, vf, C);
  if (quiet.Fault() != 0) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    C = {inf, inf, inf, inf, inf, inf, inf};
  }
}

}  // namespace

void ComputeFraction(const CompositeInput& in, const Composite& c, Extended vf, bool bounds, FractionResults& r) {
  Matrix6 M;
  ElasticConstants(c.shared, vf, c.p.num, c.p.Em, c.p.Gm, r.aligned, &M);
  CompositeStiffness(c.p.Cm, M, r.stiffness);
  if (bounds) {
    Bound(VoigtBound, c, vf, r.voigt);
    Bound(ReussBound, c, vf, r.reuss);
  }
  if (in.oriented) {
    OrientationAverage(r.stiffness, in.A, c.A4, r.oriented_stiffness);
    ConstantsOfStiffness(r.oriented_stiffness, r.oriented);
  }
}

namespace {

void MeasureConstants(const char* const (&names)[7], int where, const CompositeConstants& n,
                      const CompositeConstants& d, const CompositeConstants& u, AccuracyMeter& meter) {
  // In the order of the result files: Eax, Etr, nta, nat, ntt, Gtt, Gat.
  const Extended CompositeConstants::*const fields[7] = {&CompositeConstants::E3,   &CompositeConstants::E1,
                                                         &CompositeConstants::nu13, &CompositeConstants::nu31,
                                                         &CompositeConstants::nu12, &CompositeConstants::G12,
                                                         &CompositeConstants::G23};
  for (int k = 0; k < 7; ++k) {
    const auto measure = k >= 2 && k <= 4 ? &AccuracyMeter::Poisson : &AccuracyMeter::Relative;
    (meter.*measure)(names[k], where, n.*fields[k], d.*fields[k], u.*fields[k]);
  }
}

void MeasureOriented(int where, const OrthotropicConstants& n, const OrthotropicConstants& d,
                     const OrthotropicConstants& u, AccuracyMeter& meter) {
  using O = OrthotropicConstants;
  const std::pair<const char*, Extended O::*> moduli[] = {{"E1", &O::E1},   {"E2", &O::E2},   {"E3", &O::E3},
                                                         {"G12", &O::G12}, {"G13", &O::G13}, {"G23", &O::G23}};
  const std::pair<const char*, Extended O::*> ratios[] = {{"nu12", &O::nu12}, {"nu13", &O::nu13}, {"nu21", &O::nu21},
                                                         {"nu23", &O::nu23}, {"nu31", &O::nu31}, {"nu32", &O::nu32}};
  for (const auto& [name, field] : moduli) meter.Relative(name, where, n.*field, d.*field, u.*field);
  for (const auto& [name, field] : ratios) meter.Poisson(name, where, n.*field, d.*field, u.*field);
}

constexpr const char* kAlignedNames[7] = {"Eax", "Etr", "nta", "nat", "ntt", "Gtt", "Gat"};
constexpr const char* kVoigtNames[7] = {"Eax_voigt", "Etr_voigt", "nta_voigt", "nat_voigt",
                                        "ntt_voigt", "Gtt_voigt", "Gat_voigt"};
constexpr const char* kReussNames[7] = {"Eax_reuss", "Etr_reuss", "nta_reuss", "nat_reuss",
                                        "ntt_reuss", "Gtt_reuss", "Gat_reuss"};

}  // namespace

void MeasureAccuracy(const CompositeInput& in, const Composite& c, const Extended* vf, const FractionResults* results,
                     int count, const ShownResults& shown, AccuracyMeter& meter) {
  constexpr rt::Rounding kDirections[2] = {rt::Rounding::kDown, rt::Rounding::kUp};
  Composite rounded[2];
  for (int r = 0; r < 2; ++r) {
    const rt::QuietFloatingPoint quiet(kDirections[r]);
    PrepareComposite(in, rounded[r]);
  }
  const rt::QuietFloatingPoint quiet;
  if (shown.eshelby) meter.Elements("S", -1, c.S, rounded[0].S, rounded[1].S);
  for (int k = 0; k < count; ++k) {
    FractionResults bracket[2];
    for (int r = 0; r < 2; ++r) {
      const rt::QuietFloatingPoint directed(kDirections[r]);
      ComputeFraction(in, rounded[r], vf[k], shown.bounds, bracket[r]);
    }
    const FractionResults& n = results[k];
    const FractionResults& d = bracket[0];
    const FractionResults& u = bracket[1];
    if (in.oriented) {
      if (shown.aligned) MeasureOriented(k, n.oriented, d.oriented, u.oriented, meter);
      if (shown.stiffness) meter.Elements("stiffness", k, n.oriented_stiffness, d.oriented_stiffness, u.oriented_stiffness);
    } else {
      if (shown.aligned) MeasureConstants(kAlignedNames, k, n.aligned, d.aligned, u.aligned, meter);
      if (shown.stiffness) meter.Elements("stiffness", k, n.stiffness, d.stiffness, u.stiffness);
    }
    if (shown.bounds) {
      MeasureConstants(kVoigtNames, k, n.voigt, d.voigt, u.voigt, meter);
      MeasureConstants(kReussNames, k, n.reuss, d.reuss, u.reuss, meter);
    }
  }
}

void MeasureEshelbyAccuracy(Extended s, Extended nu, const Matrix6& S, AccuracyMeter& meter) {
  Matrix6 rounded[2];
  {
    const rt::QuietFloatingPoint quiet(rt::Rounding::kDown);
    EshelbyTensor(s, nu, rounded[0]);
  }
  {
    const rt::QuietFloatingPoint quiet(rt::Rounding::kUp);
    EshelbyTensor(s, nu, rounded[1]);
  }
  const rt::QuietFloatingPoint quiet;
  meter.Elements("S", -1, S, rounded[0], rounded[1]);
}
