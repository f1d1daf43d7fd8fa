/*
 * Maps an RMS level to the bar's filled fraction and width, treating negative or NaN levels as 0
 * and capping loud levels at 1.
 */
#include "app/settings/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace cw {

float levelFraction(float rms) {
  const float v = rms * kLevelFullScale;
  if (std::isnan(v) || v < 0) return 0;
  return std::min(v, 1.0f);
}

double levelBarWidth(float rms, double stripWidth) {
  if (!(stripWidth > 0)) return kLevelBarMinWidth;
  return std::max(stripWidth * static_cast<double>(levelFraction(rms)), kLevelBarMinWidth);
}

}  // namespace cw
