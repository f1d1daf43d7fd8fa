// CaptureDevice: a camera or microphone as the recording model lists it (stored by its unique
// id, shown by its name), whichever source found it, and the frame-rate ranges of a camera's
// active format (FrameRateRange).
//
//   CaptureDevice cam{"usb-0000:00:14.0-1", "Integrated Camera", CaptureDeviceKind::builtInWideAngleCamera};
//   bool own = isOwnVirtualCamera(cam);   // name holds "cuewright" in any letter case
#pragma once

#include <string>

#include "platform/media/CameraFormat.h"
#include "platform/media/CaptureDeviceKind.h"

namespace cw {

struct CaptureDevice {
  std::string uniqueID;       // stable across launches; stored as the selection
  std::string localizedName;  // shown to the user
  CaptureDeviceKind kind = CaptureDeviceKind::externalCamera;
  friend bool operator==(const CaptureDevice&, const CaptureDevice&) = default;
};

// The application's own virtual camera, recognised by its name lower-cased. It is never opened
// as the session's camera, so the application never captures its own output.
[[nodiscard]] bool isOwnVirtualCamera(const CaptureDevice& device);
[[nodiscard]] bool isOwnVirtualCameraName(const std::string& localizedName);

}  // namespace cw
