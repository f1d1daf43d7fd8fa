// ExtensionManager: the observable state of the camera extension: one status text and the
// flags the shell, the recording panel and the settings read. So far checkStatus takes the
// state from a probe; installing and removing the extension come with the extension manager's
// own work.
//
//   ExtensionManager extensions(probe);
//   if (extensions.hasUserEngaged && !extensions.isInstalled()()) extensions.checkStatus();
//
// Main thread only.
#pragma once

#include <string>

#include "app/capture/CameraExtensionProbe.h"
#include "platform/foundation/Observable.h"

namespace cw {

class ExtensionManager final : public ObservableObject {
 public:
  static constexpr const char* kExtensionIdentifier = "com.orbelfin.cuewright.CameraExtension";
  static constexpr const char* kStatusNotInstalled = "Not Installed";

  explicit ExtensionManager(CameraExtensionProbe& probe);

  [[nodiscard]] const Published<std::string>& extensionStatus() const { return extensionStatus_; }
  [[nodiscard]] const Published<bool>& isInstalled() const { return isInstalled_; }
  [[nodiscard]] const Published<bool>& needsApproval() const { return needsApproval_; }
  [[nodiscard]] const Published<bool>& needsCameraExtensionEnabled() const { return needsCameraExtensionEnabled_; }

  // Determines the extension's state again and publishes the status text, then isInstalled,
  // then needsCameraExtensionEnabled. Blocks while the probe asks the system.
  void checkStatus();

  // Set by the virtual-camera settings each time they are shown; never read or written by the
  // manager itself.
  bool hasUserEngaged = false;

 private:
  CameraExtensionProbe& probe_;
  Published<std::string> extensionStatus_;
  Published<bool> isInstalled_;
  Published<bool> needsApproval_;
  Published<bool> needsCameraExtensionEnabled_;
};

}  // namespace cw
