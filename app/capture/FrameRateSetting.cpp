#include "app/capture/FrameRateSetting.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace cw {

std::optional<FrameRateRange> matchingFrameRateRange(const std::vector<FrameRateRange>& ranges, double rate) {
  for (const FrameRateRange& r : ranges)
    if (r.minFrameRate - kFrameRateMatchTolerance <= rate && r.maxFrameRate + kFrameRateMatchTolerance >= rate)
      return r;
  return std::nullopt;
}

FrameDuration frameDurationFor(double rate) {
  // The time scale is the truncated rate; anything a 32-bit integer cannot hold is no rate.
  if (!(rate >= 1) || rate >= double(std::numeric_limits<std::int32_t>::max()) + 1.0) return {};
  return FrameDuration{1, static_cast<std::int32_t>(std::trunc(rate))};
}

}  // namespace cw
