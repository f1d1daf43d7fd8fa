// CaptureDeviceProvider: discovery of cameras and microphones and the frame-rate ranges of a
// camera's active format. SystemCaptureDevices is the implementation over the camera and
// microphone backends; tests use a fake.
//
//   std::vector<CaptureDevice> cams = provider.videoDevices();
//   auto ranges = provider.frameRateRanges(cams.front().uniqueID);
#pragma once

#include <string>
#include <vector>

#include "app/capture/devices/CaptureDevice.h"

namespace cw {

class CaptureDeviceProvider {
 public:
  virtual ~CaptureDeviceProvider() = default;
  // Built-in cameras first, then external ones (the own virtual camera included).
  // Main thread; blocks for the discovery, which is brief.
  [[nodiscard]] virtual std::vector<CaptureDevice> videoDevices() = 0;
  // Microphones. Main thread; blocks briefly.
  [[nodiscard]] virtual std::vector<CaptureDevice> audioDevices() = 0;
  // The ranges of the camera's active format now (empty for an unknown camera).
  // Main thread; never blocks.
  [[nodiscard]] virtual std::vector<FrameRateRange> frameRateRanges(const std::string& uniqueID) const = 0;
};

}  // namespace cw
