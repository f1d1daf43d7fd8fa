// CameraExtensionProbe: what the extension manager asks of the system to find out whether
// the camera extension is usable: the camera authorisation, the names of the external and
// built-in cameras in discovery order, and the status tool's listing of registered
// extensions. LinuxCameraExtensionProbe is the real one; tests use a fake.
//
//   if (probe.isCameraAccessAuthorized()) names = probe.videoDeviceNames();
//   StatusToolRun run = probe.runStatusTool();    // "cuewright-extctl list", 3 s at most
#pragma once

#include <string>
#include <vector>

namespace cw {

struct StatusToolRun {
  bool started = false;   // false: the tool could not be run (`error` says why)
  bool timedOut = false;  // it was killed at its time-out
  std::string output;     // standard output and standard error as they came
  std::string error;
};

class CameraExtensionProbe {
 public:
  virtual ~CameraExtensionProbe() = default;
  // Main thread; never blocks.
  [[nodiscard]] virtual bool isCameraAccessAuthorized() = 0;
  // Main thread; blocks for the discovery, which is brief.
  [[nodiscard]] virtual std::vector<std::string> videoDeviceNames() = 0;
  // Main thread; blocks until the tool has ended or been killed.
  [[nodiscard]] virtual StatusToolRun runStatusTool() = 0;
};

}  // namespace cw
