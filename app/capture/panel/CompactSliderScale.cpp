/*
 * Linear maps between a value and the slider over lower to upper. Guards return 0 or none for
 * empty or infinite ranges and for non-finite pointer input.
 */
#include "app/capture/panel/CompactSliderScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace cw {

double CompactSliderScale::position(double value) const {
  const double span = upper - lower;
  // Example: lower equal to upper gives span 0 and position 0.
  if (span == 0 || !std::isfinite(span)) return 0;
  return (value - lower) / span;
}

double CompactSliderScale::fill(double value) const {
  const double p = position(value);
  if (std::isnan(p)) return 0;
  return std::clamp(p, 0.0, 1.0);
}

std::string CompactSliderScale::valueText(double value) const {
  // "%.0f" writes no decimal point, so the C library's locale cannot change the text.
  const double percent = position(value) * 100;
  // The length is measured first, then written into a buffer one larger: 75 gives "75", and -25
  // gives "-25".
  const int length = std::snprintf(nullptr, 0, "%.0f", percent);
  if (length <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), "%.0f", percent);
  return std::string(text.data(), static_cast<std::size_t>(length));
}

std::optional<double> CompactSliderScale::valueAt(double y, double height) const {
  if (!(height > 0) || !std::isfinite(height) || !std::isfinite(y)) return std::nullopt;
  const double r = y / height;
  // Example for -0.5 to 0.5: y 20 of 80 gives r 0.25, so t is 0.75 and the value is 0.25.
  const double t = r <= 0 ? 1 : 1 - std::min(r, 1.0);
  return lower + t * (upper - lower);
}

}  // namespace cw
