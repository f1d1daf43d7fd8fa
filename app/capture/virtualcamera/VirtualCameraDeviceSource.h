// VirtualCameraDeviceSource: the virtual camera's devices as capture discovery lists them:
// each device of each provider that answers in the runtime folder ("cuewright Camera"), of
// the external kind, with an id that stays the same across the extension's restarts (the
// provider's identifier and the device's name; the device's own identifier is new on every
// start), at the one rate the extension offers (30 fps). The camera discovery adds these to the
// V4L2 devices.
//
//   VirtualCameraDeviceSource virtualCameras(providersFolder);
//   captureDevices.addSource(virtualCameras);   // listed, never opened
//
// Main thread; blocks while each provider answers (2 s at most each).
#pragma once

#include <filesystem>
#include <vector>

#include "app/capture/devices/CaptureDevice.h"
#include "app/capture/devices/CaptureDeviceSource.h"

namespace cw {

class VirtualCameraDeviceSource final : public CaptureDeviceSource {
 public:
  static constexpr const char* kIDPrefix = "cuewright-vcam:";
  static constexpr double kFrameRate = 30;

  explicit VirtualCameraDeviceSource(std::filesystem::path providersFolder) : folder_(std::move(providersFolder)) {}
  [[nodiscard]] std::vector<CaptureDevice> devices() const;
  [[nodiscard]] std::vector<std::string> deviceNames() const;

  [[nodiscard]] std::vector<CaptureDevice> videoDevices() override { return devices(); }
  [[nodiscard]] std::vector<FrameRateRange> frameRateRanges(const std::string& uniqueID) const override;

 private:
  std::filesystem::path folder_;
};

}  // namespace cw
