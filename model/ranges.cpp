#include "model/ranges.h"

#include <cmath>

#include "model/sweep.h"

static_assert(kMaxSteps == 100, "kStepsRange says the steps' range");

bool MatrixModulusInRange(Extended E) { return E > 0.0L && std::isfinite(E); }

bool ReinforcementModulusInRange(Extended E) { return E >= 0.0L && std::isfinite(E); }

bool PoissonRatioInRange(Extended nu) { return nu > -1.0L && nu < 0.5L; }

bool AspectRatioInRange(Extended s) {
  if (!(s >= 1e-2400L && s <= 1e1600L)) return false;
  return s == 1.0L || s >= 1.0L + 1e-5L || s <= 1.0L - 1e-5L;
}

bool VolumeFractionInRange(Extended vf) { return vf >= 0.0L && vf < 1.0L; }

bool LargestVolumeFractionInRange(Extended fmax) { return fmax > 0.0L && fmax < 1.0L; }

OrientationCheck CheckOrientation(const Extended (&c)[6]) {
  OrientationCheck check{};
  check.trace = c[0] + c[1] + c[2];
  check.trace_in_range = check.trace >= 1.0L - 1e-6L && check.trace <= 1.0L + 1e-6L;
  if (!check.trace_in_range) return check;
  Extended normalised[6];
  for (int k = 0; k < 6; ++k) normalised[k] = c[k] / check.trace;
  check.A = OrientationTensor(normalised);
  check.axes = PrincipalFrame(check.A);
  check.least_eigenvalue = check.axes.a[2];
  check.semi_definite = check.least_eigenvalue >= -1e-9L;
  return check;
}
