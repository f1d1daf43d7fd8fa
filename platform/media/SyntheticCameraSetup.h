// SyntheticCameraSetup: the synthetic cameras that CUEWRIGHT_CAMERA asks for.
//
//   synthetic                                  one "Synthetic Camera", 1920x1080, 1280x720 and
//                                              640x480, each at 1 to 30 frames per second
//   synthetic:NAME=SIZES@RANGES;NAME=...       cameras in that order; every part is optional:
//   synthetic:Desk Cam=1280x720@1-30,60;cuewright Camera
//   synthetic-mjpeg, synthetic-mjpeg:...       the same cameras serving MJPEG frames, as most
//                                              webcams do at these sizes (decoded on the
//                                              capture thread like a real camera's)
//
// SIZES are WIDTHxHEIGHT joined by ","; RANGES are MIN-MAX or a single fixed RATE joined by ",".
// Every size has every range.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/media/CameraFormat.h"

namespace cw {

inline constexpr const char* kCameraEnvironmentVariable = "CUEWRIGHT_CAMERA";
inline constexpr const char* kDefaultSyntheticCameraName = "Synthetic Camera";

struct SyntheticCameraSetup {
  std::string name = kDefaultSyntheticCameraName;
  std::vector<std::pair<int, int>> sizes{{1920, 1080}, {1280, 720}, {640, 480}};
  std::vector<FrameRateRange> ranges{{1, 30}};
  bool mjpeg = false;  // frames arrive as MJPEG rather than BGRA
  friend bool operator==(const SyntheticCameraSetup&, const SyntheticCameraSetup&) = default;
};

struct SyntheticCameraSetupResult {
  std::vector<SyntheticCameraSetup> cameras;
  std::string error;  // not empty: the text was not understood, cameras is empty
};

// True when the variable's value asks for synthetic cameras ("synthetic", "synthetic:...",
// "synthetic-mjpeg" or "synthetic-mjpeg:...").
[[nodiscard]] bool asksForSyntheticCameras(std::string_view value);
// Parses a value for which asksForSyntheticCameras holds. Pure.
[[nodiscard]] SyntheticCameraSetupResult parseSyntheticCameraSetup(std::string_view value);

}  // namespace cw
