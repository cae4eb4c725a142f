#include "model/sweep.h"

#include "model/meanfield.h"

namespace {

template <class M>
void Steps(const ModelParameters& p, const Matrix6& S, Extended& vf, CompositeConstants& Cres, PropertyTables& t) {
  // Without a step nothing of the model is computed, not even the part
  // that every step shares; with one, that part comes first, as in step 0
  // itself (the volume fraction of step 0 cannot fault).
  if (p.nvf < 0) return;
  MeanFieldBasis<M> basis;
  PrepareMeanField(Shaped<M>(S), Shaped<M>(p.Cf), Shaped<M>(p.Cm), basis);
  for (std::int16_t i = 0; i <= p.nvf; ++i) {
    vf = VolumeFraction(i, p.fmax, p.nvf);
    ElasticConstants(basis, vf, p.num, p.Em, p.Gm, Cres);
    t.Eax[i] = Cres.E3;
    t.Etr[i] = Cres.E1;
    t.nutrax[i] = Cres.nu13;
    t.nuaxtr[i] = Cres.nu31;
    t.nutrtr[i] = Cres.nu12;
    t.Gtrtr[i] = Cres.G12;
    t.Gaxtr[i] = Cres.G23;
  }
}

}  // namespace

Extended VolumeFraction(std::int16_t i, Extended fmax, std::int16_t nvf) {
  if (nvf == 0) return 0.0L;
  return (static_cast<Extended>(i) * fmax) / static_cast<Extended>(nvf);
}

void SweepSteps(const ModelParameters& p, const Matrix6& S, Extended& vf, CompositeConstants& Cres, PropertyTables& t) {
  if (BlockFormHolds(S, p.Cf, p.Cm)) {
    Steps<BlockMatrix6>(p, S, vf, Cres, t);
  } else {
    Steps<Matrix6>(p, S, vf, Cres, t);
  }
}
