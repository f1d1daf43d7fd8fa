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

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace cw {

// The extension manager's status texts the tab compares with.
inline constexpr const char* kStatusEnableInSettings = "Enable in System Settings";
inline constexpr const char* kStatusMoveToApplications = "Move app to /Applications";
inline constexpr const char* kStatusDisableInSettings = "Disable in System Settings";

inline constexpr const char* kVirtualCamTabTitle = "Virtual Cam";
inline constexpr const char* kVirtualCamTabSubtitle = "Use cuewright as a virtual webcam in Zoom, Teams, and other apps.";

inline constexpr const char* kVirtualCamStatusTitle = "Status";
inline constexpr const char* kSourceCameraTitle = "Source Camera";
inline constexpr const char* kInstallExtensionTitle = "Install Camera Extension";
inline constexpr const char* kReinstallExtensionTitle = "Reinstall Extension";
inline constexpr const char* kUninstallExtensionTitle = "Uninstall Extension";
inline constexpr const char* kCheckAgainTitle = "Check again";
inline constexpr const char* kMoveToApplicationsNote = "The app must be in /Applications to install the extension.";
// Under the installed block: what cuewright learns of programs that read the camera through a
// v4l2loopback device depends on the module's version.
inline constexpr const char* kLoopbackReadersNote =
    "Programs that read the camera through a v4l2loopback device count as its users only with v4l2loopback 0.13 "
    "or later; with an earlier module (Debian 12 has 0.12.7) cuewright is not told when they read it.";
// The extension is switched on and off by the user's service manager (or by its registration
// where none runs); no settings page exists for it here, so the steps say what to do and give
// the commands, one a line, and no button offers to open a page.
inline constexpr const char* kApprovalStepsTitle = "Allow the extension to run to finish setup:";
inline constexpr const char* kApprovalStepsHelp =
    "In a terminal, switch its user service on (where a user service manager runs), then check again:";
inline constexpr std::array<const char*, 1> kApprovalStepsCommands = {
    "systemctl --user enable --now cuewright-camera.socket"};
inline constexpr const char* kUninstallStepsTitle = "To uninstall, remove the extension yourself:";
inline constexpr const char* kUninstallStepsHelp =
    "In a terminal, switch its user service off (where a user service manager runs) and delete its registration, "
    "then open the settings again:";
inline constexpr std::array<const char*, 2> kUninstallStepsCommands = {
    "systemctl --user disable --now cuewright-camera.socket cuewright-camera.service",
    "rm -r ~/.local/share/cuewright/extensions"};
// The status as the row shows it: the two that name another system's settings in this
// system's words; every other status as it is.
[[nodiscard]] std::string_view shownExtensionStatus(std::string_view extensionStatus);

// Installed, but with no v4l2loopback device named "cuewright Camera" no video program can
// see the camera, restarted or not: the status says so, and a block says which programs see
// it and how an administrator makes the device.
inline constexpr const char* kStatusRestartVideoApps = "Restart video apps to use";
inline constexpr const char* kStatusActive = "Active";
inline constexpr const char* kStatusNoLoopbackDevice = "Installed — video apps need a loopback device";
inline constexpr const char* kVideoProgramsStepsTitle = "Which programs see the camera:";
inline constexpr const char* kVideoProgramsStepsHelp =
    "Programs that read cuewright's cameras directly, such as cuewright-camera-reader, see it now. Browsers, "
    "video-call and streaming programs read V4L2 devices only: they see it once an administrator has made a "
    "v4l2loopback device named \"cuewright Camera\" (restart them after), for example:";
inline constexpr std::array<const char*, 1> kVideoProgramsStepsCommands = {
    "sudo modprobe v4l2loopback video_nr=10 card_label=\"cuewright Camera\" exclusive_caps=1"};
// The status as the row shows it, knowing whether the loopback device exists.
[[nodiscard]] std::string_view shownExtensionStatus(std::string_view extensionStatus, bool loopbackDeviceExists);
// The block shows with the installed content ("Active" or "Restart video apps to use") while
// video programs cannot see the camera.
[[nodiscard]] bool showsVideoProgramsSteps(std::string_view extensionStatus, bool loopbackDeviceExists);
// Backquotes mark the file name, shown in code style.
inline constexpr const char* kInstallVideoMissingTitle = "Couldn't find `install.mp4` in the installed data folder.";
inline constexpr const char* kInstallVideoMissingHelp =
    "Install `install.mp4` into the data folder `share/cuewright` (`cmake --install` puts it there) to show it here.";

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

// The status dot: green once the extension counts as installed.
enum class VirtualCamDot { green, orange };
[[nodiscard]] constexpr VirtualCamDot virtualCamDot(bool isInstalled) {
  return isInstalled ? VirtualCamDot::green : VirtualCamDot::orange;
}
// The installation video's section shows only while the extension is not installed.
[[nodiscard]] constexpr bool showsInstallVideo(bool isInstalled) { return !isInstalled; }

// The installation video: as wide as its section, this high, its corners rounded.
inline constexpr double kInstallVideoHeight = 230;       // points
inline constexpr double kInstallVideoCornerRadius = 8;  // points
// Where a picture of `picture` goes in `area`: as large as fits with its aspect ratio kept,
// centred. Empty for an empty picture or area.
[[nodiscard]] Rect aspectFitRect(Size picture, Rect area);

// A text cut at its backquotes: the parts between a pair are code; the quotes go. An unpaired
// backquote stays as it is.
struct TextSpan {
  std::string text;
  bool code = false;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};
[[nodiscard]] std::vector<TextSpan> codeSpans(std::string_view text);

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
