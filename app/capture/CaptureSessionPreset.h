// CaptureSessionPreset: the picture size a capture session asks of its camera.
//
//   CaptureSessionPreset p = CaptureSessionPreset::size1920x1080;
#pragma once

namespace cw {

enum class CaptureSessionPreset {
  high,  // the best the camera offers; used when a chosen size is refused
  size3840x2160,
  size1920x1080,
  size1280x720,
  size640x480,
};

}  // namespace cw
