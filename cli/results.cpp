#include "cli/results.h"

#include "model/bounds.h"
#include "model/eshelby.h"
#include "model/meanfield.h"
#include "output/results.h"

void ComputeResults(const Options& options, CommandLineResults& r) {
  ModelParameters& p = r.parameters;
  r.nuf = options.reinforcement.nu;
  SetPhases(options.matrix.E, options.matrix.nu, options.reinforcement.E, r.nuf, p, r.Ef);
  p.aspect = options.aspect;
  p.fmax = options.sweep ? options.fmax : options.vf;
  p.nvf = options.sweep ? options.steps : 0;

  EshelbyTensor(p.aspect, p.num, r.S);
  if (options.sweep) {
    SweepFractions(p.fmax, p.nvf, r.fractions);
  } else {
    r.fractions.count = 1;
    r.fractions.vf[0] = options.vf;
  }
  SweepSteps(p, r.S, r.fractions, r.vf, r.last, r.estimate, r.factors);
  for (int i = 0; i < r.fractions.count; ++i) {
    const Extended vf = r.fractions.vf[i];
    CompositeStiffness(p.Cm, r.factors[i], r.stiffness[i]);
    CompositeConstants bound;
    VoigtBound(p.Em, p.num, r.Ef, r.nuf, vf, bound);
    StoreStep(bound, i, r.voigt);
    ReussBound(p.Em, p.num, r.Ef, r.nuf, vf, bound);
    StoreStep(bound, i, r.reuss);
  }
  if (!options.oriented) return;
  r.A4 = ClosureOf(options.A, options.closure);
  for (int i = 0; i < r.fractions.count; ++i) {
    OrientationAverage(r.stiffness[i], options.A, r.A4, r.oriented_stiffness[i]);
    ConstantsOfStiffness(r.oriented_stiffness[i], r.oriented[i]);
  }
}

std::vector<Column> Columns(const Options& o, const CommandLineResults& r) {
  std::vector<Column> columns;
  if (o.oriented) {
    using C = OrthotropicConstants;
    const std::pair<const char*, Extended C::*> moduli[] = {{"E1", &C::E1},   {"E2", &C::E2},   {"E3", &C::E3},
                                                           {"G12", &C::G12}, {"G13", &C::G13}, {"G23", &C::G23}};
    const std::pair<const char*, Extended C::*> ratios[] = {{"nu12", &C::nu12}, {"nu13", &C::nu13},
                                                           {"nu21", &C::nu21}, {"nu23", &C::nu23},
                                                           {"nu31", &C::nu31}, {"nu32", &C::nu32}};
    for (const auto& [name, field] : moduli) {
      columns.push_back({name, true, [&r, field = field](int i) { return r.oriented[i].*field; }});
    }
    for (const auto& [name, field] : ratios) {
      columns.push_back({name, false, [&r, field = field](int i) { return r.oriented[i].*field; }});
    }
    return columns;
  }
  auto of = [](const PropertyTables& t, const ResultColumn& c) {
    return [&t, &c](int i) { return (t.*c.table)[i]; };
  };
  for (const ResultColumn& c : kResultColumns) columns.push_back({c.name, c.modulus, of(r.estimate, c)});
  for (const ResultColumn& c : kResultColumns) {
    columns.push_back({std::string(c.name) + "_voigt", c.modulus, of(r.voigt, c)});
    columns.push_back({std::string(c.name) + "_reuss", c.modulus, of(r.reuss, c)});
  }
  return columns;
}

Extended Value(const Column& c, int i, Units units) {
  const Extended v = c.value(i);
  return c.modulus ? InUnits(v, units) : v;
}

Extended InUnits(Extended pascal, Units units) {
  switch (units) {
    case Units::kGPa:
      return pascal * kPascalToGiga;
    case Units::kMPa:
      return pascal * 1e-6L;
    case Units::kPa:
      break;
  }
  return pascal;
}
