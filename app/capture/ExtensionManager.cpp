/*
 * Keeps the published extension state in step with a probe: construction starts from not installed
 * with every flag false, and each checkStatus replaces three of the four values.
 */
#include "app/capture/ExtensionManager.h"

namespace cw {

ExtensionManager::ExtensionManager(CameraExtensionProbe& probe)
    : probe_(probe),
      extensionStatus_(*this, kStatusNotInstalled),
      isInstalled_(*this, false),
      needsApproval_(*this, false),
      needsCameraExtensionEnabled_(*this, false) {}

void ExtensionManager::checkStatus() {
  CameraExtensionState state = probe_.currentState();
  extensionStatus_.assign(std::move(state.status));
  isInstalled_.assign(state.isInstalled);
  needsCameraExtensionEnabled_.assign(state.needsCameraExtensionEnabled);
}

}  // namespace cw
