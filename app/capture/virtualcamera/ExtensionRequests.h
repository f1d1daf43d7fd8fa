// ExtensionRequests: the back-end that activates (registers) and deactivates the camera
// extension, and the delegate that hears how a request went. Callbacks run on the queue
// given with the request (the main queue), never within the submitting call. Back-ends:
// SystemdExtensionRequests (a user socket unit), DirectExtensionRequests (a registration
// file; the application starts the extension itself); tests use a fake that scripts
// approval, results and failures.
//
//   requests.submitActivation(ExtensionManager::kExtensionIdentifier, mainQueue, delegate);
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Scheduler.h"

namespace cw {

// The back-ends' own error domain; codes as in the extension manager's failure table.
inline constexpr const char* kExtensionRequestErrorDomain = "com.cuewright.ExtensionRequestErrorDomain";

enum ExtensionRequestErrorCode : long {
  kExtensionErrorUnknown = 1,
  kExtensionErrorMissingEntitlement = 2,
  kExtensionErrorUnsupportedParentLocation = 3,
  kExtensionErrorExtensionNotFound = 4,
  kExtensionErrorCodeSignatureInvalid = 8,
  kExtensionErrorValidationFailed = 9,
  kExtensionErrorForbiddenBySystemPolicy = 10,
  kExtensionErrorRequestCanceled = 11,
  kExtensionErrorAuthorizationRequired = 13,
};

struct ExtensionRequestError {
  std::string domain;
  long code = 0;
  std::string description;
};

// Request results.
inline constexpr long kExtensionRequestCompleted = 0;
inline constexpr long kExtensionRequestWillCompleteAfterReboot = 1;

enum class ExtensionReplacementAction { cancel = 0, replace = 1 };

class ExtensionRequestDelegate {
 public:
  virtual ~ExtensionRequestDelegate() = default;
  virtual ExtensionReplacementAction actionForReplacingExtension(const std::string& existingVersion,
                                                                 const std::string& newVersion) = 0;
  virtual void requestNeedsUserApproval() = 0;
  virtual void requestDidFinish(long result) = 0;
  virtual void requestDidFail(const ExtensionRequestError& error) = 0;
};

class ExtensionRequests {
 public:
  virtual ~ExtensionRequests() = default;
  // Main thread; never blocks. A delegate that is gone hears nothing.
  virtual void submitActivation(const std::string& identifier, Scheduler& queue,
                                std::weak_ptr<ExtensionRequestDelegate> delegate) = 0;
  virtual void submitDeactivation(const std::string& identifier, Scheduler& queue,
                                  std::weak_ptr<ExtensionRequestDelegate> delegate) = 0;
};

}  // namespace cw
