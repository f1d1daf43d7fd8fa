// CaptureDevice: a camera or microphone as discovery reports it, and the frame-rate ranges of
// a camera's active format.
//
//   CaptureDevice cam{"usb-0000:00:14.0-1", "Integrated Camera"};
//   bool own = isOwnVirtualCamera(cam);   // name holds "cuewright" in any letter case
#pragma once

#include <string>

namespace cw {

struct CaptureDevice {
  std::string uniqueID;       // stable across launches; stored as the selection
  std::string localizedName;  // shown to the user
  friend bool operator==(const CaptureDevice&, const CaptureDevice&) = default;
};

// Frames per second of one range of a camera's active format.
struct FrameRateRange {
  double minFrameRate = 0;
  double maxFrameRate = 0;
  friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

// The application's own virtual camera, recognised by its name lower-cased.
[[nodiscard]] bool isOwnVirtualCamera(const CaptureDevice& device);

}  // namespace cw
