#include "model/bounds.h"

namespace {

struct Moduli {
  Extended K, G;
};

Moduli Of(Extended E, Extended nu) { return {E / (3.0L * (1.0L - 2.0L * nu)), E / (2.0L * (1.0L + nu))}; }

// The isotropic constants of bulk modulus K and shear modulus G (not both 0).
void Isotropic(Moduli m, CompositeConstants& C) {
  const Extended E = 9.0L * m.K * m.G / (3.0L * m.K + m.G);
  const Extended nu = (3.0L * m.K - 2.0L * m.G) / (2.0L * (3.0L * m.K + m.G));
  C = {E, E, nu, nu, nu, m.G, m.G};
}

}  // namespace

void VoigtBound(Extended Em, Extended num, Extended Ef, Extended nuf, Extended vf, CompositeConstants& C) {
  const Moduli m = Of(Em, num), f = Of(Ef, nuf);
  Isotropic({(1.0L - vf) * m.K + vf * f.K, (1.0L - vf) * m.G + vf * f.G}, C);
}

void ReussBound(Extended Em, Extended num, Extended Ef, Extended nuf, Extended vf, CompositeConstants& C) {
  if (vf == 0.0L) {
    Isotropic(Of(Em, num), C);
    return;
  }
  if (Ef == 0.0L) {
    C = {0.0L, 0.0L, nuf, nuf, nuf, 0.0L, 0.0L};
    return;
  }
  const Moduli m = Of(Em, num), f = Of(Ef, nuf);
  Isotropic({1.0L / ((1.0L - vf) / m.K + vf / f.K), 1.0L / ((1.0L - vf) / m.G + vf / f.G)}, C);
}
