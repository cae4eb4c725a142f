#include "model/sweep.h"

#include "model/meanfield.h"

Extended VolumeFraction(std::int16_t i, Extended fmax, std::int16_t nvf) {
  if (nvf == 0) return 0.0L;
  return (static_cast<Extended>(i) * fmax) / static_cast<Extended>(nvf);
}

void SweepSteps(const ModelParameters& p, const Matrix6& S, Extended& vf, CompositeConstants& Cres, PropertyTables& t) {
  for (std::int16_t i = 0; i <= p.nvf; ++i) {
    vf = VolumeFraction(i, p.fmax, p.nvf);
    ElasticConstants(p.Cf, p.Cm, S, vf, p.num, p.Em, p.Gm, Cres);
    t.Eax[i] = Cres.E3;
    t.Etr[i] = Cres.E1;
    t.nutrax[i] = Cres.nu13;
    t.nuaxtr[i] = Cres.nu31;
    t.nutrtr[i] = Cres.nu12;
    t.Gtrtr[i] = Cres.G12;
    t.Gaxtr[i] = Cres.G23;
  }
}
