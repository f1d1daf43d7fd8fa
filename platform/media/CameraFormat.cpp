/*
 * Maps a pixel-format name back to its enum by comparing it with pixelFormatName of each of the
 * four layouts, and finds a format's highest rate across its frame-rate ranges.
 */
#include "platform/media/CameraFormat.h"

#include <algorithm>

namespace cw {

std::optional<CameraPixelFormat> pixelFormatFromName(std::string_view name) {
  for (CameraPixelFormat f : {CameraPixelFormat::bgra, CameraPixelFormat::yuyv, CameraPixelFormat::nv12, CameraPixelFormat::mjpeg})
    if (pixelFormatName(f) == name) return f;
  return std::nullopt;
}

double CameraFormat::maxFrameRate() const {
  // Starts at 0, so a format with no ranges reports 0.
  double best = 0;
  for (const FrameRateRange& r : frameRateRanges) best = std::max(best, r.maxFrameRate);
  return best;
}

}  // namespace cw
