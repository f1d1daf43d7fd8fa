// FrameRateSetting: how a target rate meets a camera's active format: the first range that takes
// it within 0.1 frames per second of its ends, and the frame duration asked for, 1 over the rate
// truncated to a whole number (30 gives 1/30 s, 29.97 gives 1/29 s).
//
//   if (auto r = matchingFrameRateRange(format.frameRateRanges, 30)) camera.setActiveMinFrameDuration(frameDurationFor(30));
//
// Pure; any thread.
#pragma once

#include <optional>
#include <vector>

#include "platform/media/CameraFormat.h"

namespace cw {

inline constexpr double kFrameRateMatchTolerance = 0.1;  // frames per second

[[nodiscard]] std::optional<FrameRateRange> matchingFrameRateRange(const std::vector<FrameRateRange>& ranges,
                                                                   double rate);
// Invalid (timescale 0) for a rate that is not a positive number within the 32-bit range.
[[nodiscard]] FrameDuration frameDurationFor(double rate);

}  // namespace cw
