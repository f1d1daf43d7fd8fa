// CaptureDeviceSource: cameras that another part of the application knows of and the system's
// camera discovery does not list, such as the virtual camera's "cuewright Camera" while its
// extension runs. SystemCaptureDevices lists them with its own; they are never opened.
//
//   devices.addSource(virtualCameraDevices);
#pragma once

#include <string>
#include <vector>

#include "app/capture/devices/CaptureDevice.h"

namespace cw {

class CaptureDeviceSource {
 public:
  virtual ~CaptureDeviceSource() = default;
  // The cameras this source offers now, possibly none. Main thread; never blocks for long.
  [[nodiscard]] virtual std::vector<CaptureDevice> videoDevices() = 0;
  // The ranges of one of its cameras' active format (empty for an id it does not know).
  // Main thread; never blocks.
  [[nodiscard]] virtual std::vector<FrameRateRange> frameRateRanges(const std::string& uniqueID) const = 0;
};

}  // namespace cw
