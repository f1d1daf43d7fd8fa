/*
 * Carries out the direct back-end's requests as tasks posted to the request's queue, each first
 * checking that its delegate still exists, and rate-limits starting the registered extension.
 * Activation runs the shared activation check, stops a copy being replaced, then installs the
 * executable and writes a registration tagged "direct". Deactivation stops, removes and stops
 * again. Errors reach the delegate in the "POSIX" domain with code 0.
 */
#include "app/capture/virtualcamera/DirectExtensionRequests.h"

#include "app/capture/virtualcamera/ExtensionActivationCheck.h"
#include "platform/foundation/Log.h"
#include "platform/vcam/InstanceLock.h"
#include "platform/vcam/ProcessRunner.h"

namespace cw {

namespace {

const Logger& directLog() {
  static const Logger log(kAppLogSubsystem, "ExtensionManager");
  return log;
}

// Being outside the back-ends' own domain, these reach the manager's status as "Error: " followed
// by the description.
ExtensionRequestError systemError(const std::string& description) { return {"POSIX", 0, description}; }

}  // namespace

void DirectExtensionRequests::submitActivation(const std::string& identifier, Scheduler& queue,
                                               std::weak_ptr<ExtensionRequestDelegate> weak) {
  // `this` is captured raw, so the requests object must outlive every task it posts.
  queue.post([this, identifier, weak] {
    auto delegate = weak.lock();
    if (!delegate) return;
    bool replacing = false;
    if (!activationMayProceed(*delegate, config_.extensionExecutable, config_.registry, identifier, config_.version,
                              replacing))
      return;
    if (replacing) {
      // The old copy stops; the next discovery starts the new one.
      vcam::InstanceLock::stopHolder(config_.lockFile, identifier, kStopPatience);
    }
    std::string why;
    // The registration is written only once the executable is in place; either failure's reason
    // goes to the delegate.
    if (!config_.registry.installExecutable(*config_.extensionExecutable, identifier, &why) ||
        !config_.registry.write({identifier, config_.version, config_.registry.executablePlace(identifier), "direct"},
                                &why)) {
      delegate->requestDidFail(systemError(why));
      return;
    }
    delegate->requestDidFinish(kExtensionRequestCompleted);
  });
}

void DirectExtensionRequests::submitDeactivation(const std::string& identifier, Scheduler& queue,
                                                 std::weak_ptr<ExtensionRequestDelegate> weak) {
  queue.post([this, identifier, weak] {
    auto delegate = weak.lock();
    if (!delegate) return;
    // Stopped while its executable is still in place, so it is known for what it is; then
    // removed; then stopped again, should a discovery have started it in between.
    if (!vcam::InstanceLock::stopHolder(config_.lockFile, identifier, kStopPatience)) {
      delegate->requestDidFail(systemError("the running extension did not stop"));
      return;
    }
    std::string why;
    if (!config_.registry.remove(identifier, &why)) {
      delegate->requestDidFail(systemError(why));
      return;
    }
    if (!vcam::InstanceLock::stopHolder(config_.lockFile, identifier, kStopPatience)) {
      delegate->requestDidFail(systemError("the running extension did not stop"));
      return;
    }
    delegate->requestDidFinish(kExtensionRequestCompleted);
  });
}

bool DirectExtensionRequests::launchIfRegistered(const std::string& identifier) {
  std::lock_guard lock(launchMutex_);
  const auto now = std::chrono::steady_clock::now();
  // The interval counts from the last attempt, failed spawns included, because lastLaunch_ is set
  // before spawning. A start at 0 s makes a call at 3 s return false, while one at 6 s may try
  // again.
  if (lastLaunch_ && now - *lastLaunch_ < kLaunchInterval) return false;
  auto reg = config_.registry.find(identifier);
  if (!reg || reg->backend != "direct" || !vcam::ExtensionRegistry::isEnabled(*reg)) return false;
  // A positive holder of the instance lock means an extension already runs.
  if (vcam::InstanceLock::holder(config_.lockFile) > 0) return false;
  lastLaunch_ = now;
  std::string why;
  if (!vcam::spawnDetached(reg->executable, {"--supervise"}, &why)) {
    directLog().error("Failed to start the camera extension: " + why);
    return false;
  }
  directLog().info("Started the camera extension");
  return true;
}

}  // namespace cw
