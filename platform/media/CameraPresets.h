// CameraPresets: which of a camera's formats serves a session preset. A fixed-size preset takes
// the fastest format of exactly that size; High takes the largest size that reaches 30 frames
// per second (the largest of all when none does). Equal candidates prefer the cheaper
// conversion: BGRA, NV12, YUYV, then MJPEG.
//
//   auto i = formatIndexForPreset(camera.formats(), CaptureSessionPreset::size1280x720);
//   if (!i) ...   // the camera has no 1280 x 720: the preset is not offered
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/media/CameraFormat.h"
#include "platform/media/CaptureSessionPreset.h"

namespace cw {

// Frames per second a format must reach to count for High (29.97 does).
inline constexpr double kHighPresetMinimumRate = 30;
inline constexpr double kHighPresetRateTolerance = 0.1;

// Pure; any thread.
[[nodiscard]] std::optional<std::size_t> formatIndexForPreset(const std::vector<CameraFormat>& formats,
                                                              CaptureSessionPreset preset);
// The presets with a format, in the order of kAllCaptureSessionPresets. Pure; any thread.
[[nodiscard]] std::vector<CaptureSessionPreset> offeredPresets(const std::vector<CameraFormat>& formats);

}  // namespace cw
