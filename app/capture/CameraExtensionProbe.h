// CameraExtensionProbe: finds out whether the camera extension is installed and usable, as one
// status text and two flags. The Linux probe (the extension's camera among the capture
// devices, else its installed program) comes with the extension manager; tests use a fake.
//
//   CameraExtensionState s = probe.currentState();   // {"Active", true, false}
#pragma once

#include <string>

namespace cw {

struct CameraExtensionState {
  std::string status;                        // one of the extension manager's status texts
  bool isInstalled = false;                  // installed and enabled, or its camera is present
  bool needsCameraExtensionEnabled = false;  // installed but still to be enabled by the user
  friend bool operator==(const CameraExtensionState&, const CameraExtensionState&) = default;
};

class CameraExtensionProbe {
 public:
  virtual ~CameraExtensionProbe() = default;
  // Main thread; may block while it asks the system.
  [[nodiscard]] virtual CameraExtensionState currentState() = 0;
};

}  // namespace cw
