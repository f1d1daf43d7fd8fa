/*
 * Checks, in order, that an executable was found and that any registered copy may be replaced. A
 * refusal is reported to the delegate, and the function returns false.
 */
#include "app/capture/virtualcamera/ExtensionActivationCheck.h"

namespace cw {

bool activationMayProceed(ExtensionRequestDelegate& delegate, const std::optional<std::filesystem::path>& executable,
                          const vcam::ExtensionRegistry& registry, const std::string& identifier,
                          const std::string& version, bool& replacing) {
  // Reset first so the caller's flag is defined on every return.
  replacing = false;
  if (!executable) {
    delegate.requestDidFail({kExtensionRequestErrorDomain, kExtensionErrorExtensionNotFound,
                             "the extension's executable is not installed beside the application"});
    return false;
  }
  if (auto existing = registry.find(identifier)) {
    // A cancel becomes code 11, which the manager's failure table shows as "Error code: 11".
    if (delegate.actionForReplacingExtension(existing->version, version) == ExtensionReplacementAction::cancel) {
      delegate.requestDidFail({kExtensionRequestErrorDomain, kExtensionErrorRequestCanceled, "replacement cancelled"});
      return false;
    }
    replacing = true;
  }
  return true;
}

}  // namespace cw
