// ExtensionManager: installs, removes and watches the camera extension. It submits
// activation and deactivation requests to its back-end, turns the answers into one status
// text and three flags, and finds out whether the virtual camera is usable: by its camera
// among the capture devices when camera access is granted, else (or when it is not found) by
// the status tool's line for the extension.
//
//   ExtensionManager extensions({mainQueue, probe, requests, openURL});
//   extensions.activate();                         // "Activating..." and a request
//   if (extensions.hasUserEngaged && !extensions.isInstalled()()) extensions.checkStatus();
//
// Main thread only. State changes that answer a request or a discovery are queued on the
// main queue as tasks of their own; the tool check runs on the tool queue when there is one
// (so the window never waits for another program), else synchronously.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/capture/virtualcamera/CameraExtensionProbe.h"
#include "app/capture/virtualcamera/ExtensionRequests.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"

namespace cw {

class ExtensionManager final : public ObservableObject {
 public:
  static constexpr const char* kExtensionIdentifier = "com.orbelfin.cuewright.CameraExtension";
  static constexpr const char* kDeviceWord = "cuewright";
  static constexpr const char* kExtensionSettingsURL = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";

  static constexpr const char* kStatusNotInstalled = "Not Installed";
  static constexpr const char* kStatusActivating = "Activating...";
  static constexpr const char* kStatusUninstalling = "Uninstalling…";
  static constexpr const char* kStatusActive = "Active";
  static constexpr const char* kStatusEnableInSettings = "Enable in System Settings";
  static constexpr const char* kStatusRestartVideoApps = "Restart video apps to use";
  static constexpr const char* kStatusNeedsApproval = "Needs Approval";
  static constexpr const char* kStatusInstalledRestartApps = "Installed — Restart apps to use";
  static constexpr const char* kStatusRestartRequired = "Restart required";
  static constexpr const char* kStatusUnknown = "Unknown";
  static constexpr const char* kStatusDisableInSettings = "Disable in System Settings";

  struct Services {
    Scheduler& mainQueue;
    CameraExtensionProbe& probe;
    ExtensionRequests& requests;
    // Opens an address; false when nothing opened. May be empty.
    std::function<bool(const std::string&)> openURL;
    // Where the status tool runs, its verdict then applied on the main queue; none: on the
    // calling thread. The probe must outlive what is posted there.
    Scheduler* toolQueue = nullptr;
  };

  explicit ExtensionManager(Services services);
  ~ExtensionManager() override;

  [[nodiscard]] const Published<std::string>& extensionStatus() const { return extensionStatus_; }
  [[nodiscard]] const Published<bool>& isInstalled() const { return isInstalled_; }
  [[nodiscard]] const Published<bool>& needsApproval() const { return needsApproval_; }
  [[nodiscard]] const Published<bool>& needsCameraExtensionEnabled() const { return needsCameraExtensionEnabled_; }
  [[nodiscard]] bool pendingDeactivation() const { return pendingDeactivation_; }

  void activate();
  void deactivate();
  // Determines the extension's state again (see the header comment).
  void checkStatus();
  void openExtensionSettings();

  // Set by the virtual-camera settings each time they are shown; never read or written by the
  // manager itself.
  bool hasUserEngaged = false;

  // The status text for a failure (pure): the request failure table.
  [[nodiscard]] static std::string failureStatus(const ExtensionRequestError& error);
  // What the tool's output says (pure); nullopt is "Not Installed" with both flags false.
  struct ToolVerdict {
    std::string status;
    bool isInstalled = false;
    bool needsCameraExtensionEnabled = false;
    friend bool operator==(const ToolVerdict&, const ToolVerdict&) = default;
  };
  [[nodiscard]] static ToolVerdict parseToolOutput(const std::string& output);

 private:
  class Delegate;
  void applyDiscoveryResult(bool found);
  void checkStatusWithTool();
  void applyToolRun(const StatusToolRun& run);
  void applyRequestResult(long result);
  void applyRequestFailure(const ExtensionRequestError& error);
  void setAll(const std::string& status, bool installed, bool needsEnabled);

  Services s_;
  std::shared_ptr<Delegate> delegate_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  Published<std::string> extensionStatus_;
  Published<bool> isInstalled_;
  Published<bool> needsApproval_;
  Published<bool> needsCameraExtensionEnabled_;
  bool pendingDeactivation_ = false;
};

}  // namespace cw
