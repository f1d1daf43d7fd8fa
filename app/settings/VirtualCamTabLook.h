// VirtualCamTabLook: the virtual camera tab's decisions: what the main block shows for the
// extension's state, and the steps the tab runs when it appears and on "Check again", over a
// small interface to the extension manager, the recording model and the install video.
//
//   switch (virtualCamContent(installed, status, needsApproval, needsEnabled)) { ... }
//   VirtualCamTabSteps steps(services);
//   steps.appear();      // each time the tab is shown
//
// Main thread only (the steps); the content choice is pure.
#pragma once

#include <string_view>

namespace cw {

// The extension manager's status texts the tab compares with.
inline constexpr const char* kStatusEnableInSettings = "Enable in System Settings";
inline constexpr const char* kStatusMoveToApplications = "Move app to /Applications";
inline constexpr const char* kStatusDisableInSettings = "Disable in System Settings";

inline constexpr const char* kVirtualCamTabTitle = "Virtual Cam";
inline constexpr const char* kVirtualCamTabSubtitle = "Use cuewright as a virtual webcam in Zoom, Teams, and other apps.";

enum class VirtualCamContent {
  uninstallSteps,         // installed, the status asks to disable it first: source camera, uninstall steps
  reinstallAndUninstall,  // installed: source camera, "Reinstall Extension", "Uninstall Extension"
  approvalSteps,          // not installed, waiting for approval or to be enabled
  installWithNote,        // not installed, outside the installation folder: the button and the note
  install,                // not installed: "Install Camera Extension"
};

[[nodiscard]] VirtualCamContent virtualCamContent(bool isInstalled, std::string_view extensionStatus,
                                                  bool needsApproval, bool needsCameraExtensionEnabled);
// The source-camera row shows with both installed contents.
[[nodiscard]] constexpr bool showsSourceCamera(VirtualCamContent c) {
  return c == VirtualCamContent::uninstallSteps || c == VirtualCamContent::reinstallAndUninstall;
}

// What the steps read and call.
class VirtualCamTabServices {
 public:
  virtual ~VirtualCamTabServices() = default;
  [[nodiscard]] virtual bool hasUserEngaged() const = 0;
  virtual void setHasUserEngaged(bool engaged) = 0;
  [[nodiscard]] virtual bool isInstalled() const = 0;
  [[nodiscard]] virtual bool needsCameraExtensionEnabled() const = 0;
  virtual void checkStatus() = 0;                  // the extension manager's
  virtual void requestPermissionAndRefresh() = 0;  // the recording model's
  virtual void startInstallVideo() = 0;
  virtual void stopInstallVideo() = 0;
};

class VirtualCamTabSteps {
 public:
  explicit VirtualCamTabSteps(VirtualCamTabServices& services) : s_(services) {}

  // When the tab is shown: the user has engaged; the status is checked while the extension is
  // missing or waits to be enabled; the devices are refreshed; the video starts while the
  // extension is missing (read again after the check).
  void appear();
  // "Check again": checks only after the user engaged, while missing or waiting to be enabled.
  void checkAgain();
  // When the tab hides.
  void disappear() { s_.stopInstallVideo(); }
  // A change of isInstalled while shown (not its first value).
  void installedChanged(bool installed) {
    if (installed) s_.stopInstallVideo();
  }

 private:
  VirtualCamTabServices& s_;
};

}  // namespace cw
