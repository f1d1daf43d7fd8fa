// CaptureSessionPreset: the picture size a capture session asks of its camera. High is the
// largest size the camera delivers at 30 frames per second or more; the others are fixed sizes,
// offered when the camera has that size.
//
//   CaptureSessionPreset p = CaptureSessionPreset::size1920x1080;
//   presetSize(p)   // {1920, 1080}
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace cw {

enum class CaptureSessionPreset {
  high,  // the best the camera offers; used when a chosen size is refused
  size3840x2160,
  size1920x1080,
  size1280x720,
  size640x480,
};

inline constexpr CaptureSessionPreset kAllCaptureSessionPresets[] = {
    CaptureSessionPreset::high, CaptureSessionPreset::size3840x2160, CaptureSessionPreset::size1920x1080,
    CaptureSessionPreset::size1280x720, CaptureSessionPreset::size640x480};

// Width and height of a fixed-size preset; none for high.
[[nodiscard]] constexpr std::optional<std::pair<int, int>> presetSize(CaptureSessionPreset p) {
  switch (p) {
    case CaptureSessionPreset::high: return std::nullopt;
    case CaptureSessionPreset::size3840x2160: return std::pair{3840, 2160};
    case CaptureSessionPreset::size1920x1080: return std::pair{1920, 1080};
    case CaptureSessionPreset::size1280x720: return std::pair{1280, 720};
    case CaptureSessionPreset::size640x480: return std::pair{640, 480};
  }
  return std::nullopt;
}

[[nodiscard]] constexpr std::string_view presetName(CaptureSessionPreset p) {
  switch (p) {
    case CaptureSessionPreset::high: return "High";
    case CaptureSessionPreset::size3840x2160: return "3840x2160";
    case CaptureSessionPreset::size1920x1080: return "1920x1080";
    case CaptureSessionPreset::size1280x720: return "1280x720";
    case CaptureSessionPreset::size640x480: return "640x480";
  }
  return "High";
}

}  // namespace cw
