#include "app/settings/VirtualCamTabLook.h"

namespace cw {

VirtualCamContent virtualCamContent(bool isInstalled, std::string_view extensionStatus, bool needsApproval,
                                    bool needsCameraExtensionEnabled) {
  if (isInstalled) {
    return extensionStatus == kStatusDisableInSettings ? VirtualCamContent::uninstallSteps
                                                       : VirtualCamContent::reinstallAndUninstall;
  }
  if (needsApproval || extensionStatus == kStatusEnableInSettings || needsCameraExtensionEnabled)
    return VirtualCamContent::approvalSteps;
  if (extensionStatus == kStatusMoveToApplications) return VirtualCamContent::installWithNote;
  return VirtualCamContent::install;
}

void VirtualCamTabSteps::appear() {
  s_.setHasUserEngaged(true);
  if (s_.needsCameraExtensionEnabled() || !s_.isInstalled()) s_.checkStatus();
  s_.requestPermissionAndRefresh();
  if (!s_.isInstalled()) s_.startInstallVideo();
}

void VirtualCamTabSteps::checkAgain() {
  if (s_.hasUserEngaged() && (s_.needsCameraExtensionEnabled() || !s_.isInstalled())) s_.checkStatus();
}

}  // namespace cw
