// CaptureDeviceKind: what sort of capture device discovery found. Linux cannot tell a built-in
// camera from a plugged-in one; backends report external unless the bus says otherwise.
//
//   if (device.kind() == CaptureDeviceKind::microphone) ...
#pragma once

#include <string_view>

namespace cw {

enum class CaptureDeviceKind { builtInWideAngleCamera, externalCamera, microphone };

[[nodiscard]] constexpr std::string_view kindName(CaptureDeviceKind kind) {
  switch (kind) {
    case CaptureDeviceKind::builtInWideAngleCamera: return "builtIn";
    case CaptureDeviceKind::externalCamera: return "external";
    case CaptureDeviceKind::microphone: return "microphone";
  }
  return "external";
}

}  // namespace cw
