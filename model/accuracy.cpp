#include "model/accuracy.h"

#include <cmath>

namespace {

// spread / scale, and spread itself against a scale of 0.
Extended Part(Extended spread, Extended scale) { return scale > 0.0L ? spread / scale : spread; }

}  // namespace

void AccuracyMeter::Take(const Worst& value, Extended spread, Extended allowed) {
  // A spread that is not a number (a rounded run met a fault) is as bad as
  // any.
  const Extended ratio = !(spread <= HUGE_VALL) ? HUGE_VALL
                         : allowed > 0.0L      ? spread / allowed
                         : spread > 0.0L       ? HUGE_VALL
                                               : 0.0L;
  // (The meter runs with the faults masked: spreads of rounded runs that
  // met a fault are infinite or not a number.)
  if (ratio > worst_ || worst_value_.name == nullptr) {
    worst_ = ratio;
    worst_value_ = value;
  }
}

void AccuracyMeter::Relative(const char* name, int where, Extended nearest, Extended down, Extended up) {
  if (std::isinf(nearest)) return;
  const Extended spread = std::fabs(up - down), scale = std::fabs(nearest);
  Take({name, where, 0, 0, Part(spread, scale)}, spread, kRelativeAccuracy * scale);
}

void AccuracyMeter::Poisson(const char* name, int where, Extended nearest, Extended down, Extended up) {
  if (std::isinf(nearest)) return;
  const Extended spread = std::fabs(up - down), scale = std::fabs(nearest);
  const Extended relative = kRelativeAccuracy * scale;
  Take({name, where, 0, 0, Part(spread, scale)}, spread, relative > kPoissonAccuracy ? relative : kPoissonAccuracy);
}

void AccuracyMeter::Elements(const char* name, int where, const Matrix6& nearest, const Matrix6& down,
                             const Matrix6& up) {
  Extended largest = 0.0L;
  for (Extended e : nearest.e) largest = std::fmax(largest, std::fabs(e));
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) {
      const Extended spread = std::fabs(up(i, j) - down(i, j));
      Take({name, where, i, j, Part(spread, largest)}, spread, kRelativeAccuracy * largest);
    }
  }
}
