// LinuxCameraExtensionProbe: the extension manager's questions answered on Linux: camera
// access as the recording model last learnt it, the cameras' names from capture discovery
// (which lists the virtual camera too), and "cuewright-extctl list" run for at most 3 s
// (killed past it).
//
//   LinuxCameraExtensionProbe probe({[&] { return granted(); }, [&] { return names(); }, toolPath});
//
// Main thread, but for runStatusTool (any thread).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/capture/virtualcamera/CameraExtensionProbe.h"

namespace cw {

class LinuxCameraExtensionProbe final : public CameraExtensionProbe {
 public:
  static constexpr std::chrono::milliseconds kToolTimeout{3000};

  struct Config {
    std::function<bool()> cameraAccessAuthorized;
    std::function<std::vector<std::string>()> videoDeviceNames;
    std::filesystem::path statusTool;  // cuewright-extctl
    std::chrono::milliseconds timeout = kToolTimeout;
  };
  explicit LinuxCameraExtensionProbe(Config config) : config_(std::move(config)) {}

  bool isCameraAccessAuthorized() override { return config_.cameraAccessAuthorized && config_.cameraAccessAuthorized(); }
  std::vector<std::string> videoDeviceNames() override {
    return config_.videoDeviceNames ? config_.videoDeviceNames() : std::vector<std::string>{};
  }
  StatusToolRun runStatusTool() override;

 private:
  Config config_;
};

}  // namespace cw
