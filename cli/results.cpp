#include "cli/results.h"

#include "model/bounds.h"
#include "model/eshelby.h"
#include "model/meanfield.h"
#include "model/stiffness.h"
#include "output/results.h"

void ComputeResults(const Options& options, CommandLineResults& r) {
  ModelParameters& p = r.parameters;
  // As the questions set them: the moduli scaled as soon as they are read,
  // the stiffness of the matrix, then of the reinforcement.
  p.Em = options.matrix.E * kGiga;
  p.num = options.matrix.nu;
  r.Ef = options.reinforcement.E * kGiga;
  r.nuf = options.reinforcement.nu;
  IsotropicStiffness(p.Em, p.num, p.Cm, p.Gm);
  Extended Gf;
  IsotropicStiffness(r.Ef, r.nuf, p.Cf, Gf);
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

const char* UnitName(Units units) {
  switch (units) {
    case Units::kGPa:
      return "GPa";
    case Units::kMPa:
      return "MPa";
    case Units::kPa:
      break;
  }
  return "Pa";
}
