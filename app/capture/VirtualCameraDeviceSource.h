// VirtualCameraDeviceSource: the virtual camera's devices as capture discovery lists them:
// each device of each provider that answers in the runtime folder ("cuewright Camera"), of
// the external kind, with an id that stays the same across the extension's restarts (the
// provider's identifier and the device's name; the device's own identifier is new on every
// start). The camera discovery adds these to the V4L2 devices.
//
//   VirtualCameraDeviceSource virtualCameras(providersFolder);
//   for (const CaptureDevice& d : virtualCameras.devices()) ...   // kind: external
//
// Main thread; blocks while each provider answers (2 s at most each).
#pragma once

#include <filesystem>
#include <vector>

#include "app/capture/CaptureDevice.h"

namespace cw {

class VirtualCameraDeviceSource {
 public:
  static constexpr const char* kKind = "external";
  static constexpr const char* kIDPrefix = "cuewright-vcam:";

  explicit VirtualCameraDeviceSource(std::filesystem::path providersFolder) : folder_(std::move(providersFolder)) {}
  [[nodiscard]] std::vector<CaptureDevice> devices() const;
  [[nodiscard]] std::vector<std::string> deviceNames() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace cw
