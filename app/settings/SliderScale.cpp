/*
 * Maps whole control positions 0..kSteps linearly onto the ordered range and back, giving the
 * range's exact ends at both extremes and clamping anything outside.
 */
#include "app/settings/SliderScale.h"

#include <algorithm>
#include <cmath>

namespace cw {

SliderScale::SliderScale(double lower, double upper) : lower_(std::min(lower, upper)), upper_(std::max(lower, upper)) {}

double SliderScale::valueAt(int position) const {
  if (position <= 0) return lower_;
  if (position >= kSteps) return upper_;
  const double t = static_cast<double>(position) / kSteps;
  return std::clamp(lower_ + (upper_ - lower_) * t, lower_, upper_);
}

int SliderScale::positionOf(double value) const {
  // A zero-width range, where lower equals upper, has no interior, so every value maps to position
  // 0.
  if (std::isnan(value) || !(upper_ > lower_) || value <= lower_) return 0;
  if (value >= upper_) return kSteps;
  const double t = (value - lower_) / (upper_ - lower_) * kSteps;
  return std::clamp(static_cast<int>(std::lround(t)), 0, kSteps);
}

}  // namespace cw
