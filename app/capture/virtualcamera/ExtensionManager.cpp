/*
 * Turns request answers, device discovery and status-tool output into the published status and
 * flags. Request answers come in through the Delegate and are replayed as separate main-queue
 * tasks, and discovery results are posted the same way. The tool runs on the tool queue or inline
 * before its verdict is applied. Every deferred task holds a weak reference to alive_, which dies
 * with the manager, so tasks still queued after destruction do nothing. pendingDeactivation_ tells
 * request answers whether they belong to a removal or an installation.
 */
#include "app/capture/virtualcamera/ExtensionManager.h"

#include <unicode/utf8.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Unicode.h"

namespace cw {

namespace {

const Logger& managerLog() {
  static const Logger log(kAppLogSubsystem, "ExtensionManager");
  return log;
}

// Line feed, vertical tab, form feed and carriage return (0x0A–0x0D), next line, and the line and
// paragraph separators.
bool isNewline(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Lines at every newline character; the text is valid UTF-8.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    // Each newline character ends a line, so "a\r\nb" gives "a", "" and "b". The text after the
    // last newline, empty or not, is always pushed as a final line.
    if (isNewline(c)) {
      lines.push_back(text.substr(start, static_cast<std::size_t>(at) - start));
      start = static_cast<std::size_t>(i);
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

}  // namespace

// Hears the back-end on the main queue and passes it on while the manager lives.
class ExtensionManager::Delegate final : public ExtensionRequestDelegate {
 public:
  explicit Delegate(ExtensionManager& owner) : owner_(&owner) {}
  void release() { owner_ = nullptr; }

  // Always replaces, so for this manager the activation check never cancels.
  ExtensionReplacementAction actionForReplacingExtension(const std::string&, const std::string&) override {
    managerLog().info("Replacing existing extension");
    return ExtensionReplacementAction::replace;
  }
  void requestNeedsUserApproval() override {
    managerLog().info("Extension needs user approval");
    later([](ExtensionManager& m) {
      m.extensionStatus_.assign(kStatusNeedsApproval);
      m.needsApproval_.assign(true);
    });
  }
  void requestDidFinish(long result) override {
    managerLog().info("Extension request finished: " + std::to_string(result));
    later([result](ExtensionManager& m) { m.applyRequestResult(result); });
  }
  void requestDidFail(const ExtensionRequestError& error) override {
    managerLog().error("Extension request failed: " + error.description);
    later([error](ExtensionManager& m) { m.applyRequestFailure(error); });
  }

 private:
  // A task of its own on the main queue, after the callback has returned.
  void later(std::function<void(ExtensionManager&)> work) {
    // After release nothing is posted at all.
    if (!owner_) return;
    std::weak_ptr<int> weak = owner_->alive_;
    ExtensionManager* owner = owner_;
    owner_->s_.mainQueue.post([weak, owner, work = std::move(work)] {
      // The weak token fails once the manager is destroyed, so a task still queued then touches
      // nothing.
      if (weak.lock()) work(*owner);
    });
  }
  ExtensionManager* owner_;
};

ExtensionManager::ExtensionManager(Services services)
    : s_(std::move(services)),
      delegate_(std::make_shared<Delegate>(*this)),
      extensionStatus_(*this, kStatusNotInstalled),
      isInstalled_(*this, false),
      needsApproval_(*this, false),
      needsCameraExtensionEnabled_(*this, false) {}

// A back-end task that has locked the delegate may still call it, so release stops it from posting
// for a manager being destroyed.
ExtensionManager::~ExtensionManager() { delegate_->release(); }

void ExtensionManager::activate() {
  managerLog().info("Requesting activation of camera extension");
  // Clearing the flag makes the coming answer count as an installation's.
  pendingDeactivation_ = false;
  extensionStatus_.assign(kStatusActivating);
  s_.requests.submitActivation(kExtensionIdentifier, s_.mainQueue, delegate_);
}

void ExtensionManager::deactivate() {
  managerLog().info("Requesting deactivation of camera extension");
  pendingDeactivation_ = true;
  extensionStatus_.assign(kStatusUninstalling);
  s_.requests.submitDeactivation(kExtensionIdentifier, s_.mainQueue, delegate_);
}

void ExtensionManager::checkStatus() {
  if (!s_.probe.isCameraAccessAuthorized()) {
    checkStatusWithTool();
    return;
  }
  bool found = false;
  for (const auto& name : s_.probe.videoDeviceNames()) {
    // A substring match, so any device whose name contains kDeviceWord counts.
    if (contains(name, kDeviceWord)) {
      found = true;
      break;
    }
  }
  std::weak_ptr<int> weak = alive_;
  // Posted rather than applied at once, so the state changes in a task of its own, like the
  // request answers.
  s_.mainQueue.post([this, weak, found] {
    if (weak.lock()) applyDiscoveryResult(found);
  });
}

void ExtensionManager::applyDiscoveryResult(bool found) {
  if (found) setAll(kStatusActive, true, false);
  else checkStatusWithTool();
}

void ExtensionManager::setAll(const std::string& status, bool installed, bool needsEnabled) {
  extensionStatus_.assign(status);
  isInstalled_.assign(installed);
  needsCameraExtensionEnabled_.assign(needsEnabled);
}

ExtensionManager::ToolVerdict ExtensionManager::parseToolOutput(const std::string& output) {
  const ToolVerdict none{kStatusNotInstalled, false, false};
  // Invalid UTF-8 counts as no extension, which also keeps splitLines' precondition.
  if (!isValidUtf8(output)) return none;
  // Only the first line naming the identifier decides. The identifier is matched case-sensitively,
  // the state words on the lowered line: "... CameraExtension Activated Enabled" gives "Restart
  // video apps to use" with isInstalled true.
  for (const auto& line : splitLines(output)) {
    if (!contains(line, kExtensionIdentifier)) continue;
    const std::string low = lowered(line);
    if (contains(low, "waiting for user") || contains(low, "waiting for approval"))
      return {kStatusEnableInSettings, false, true};
    if (contains(low, "activated") && contains(low, "enabled")) return {kStatusRestartVideoApps, true, false};
    return none;
  }
  return none;
}

void ExtensionManager::checkStatusWithTool() {
  if (!s_.toolQueue) {
    applyToolRun(s_.probe.runStatusTool());
    return;
  }
  std::weak_ptr<int> weak = alive_;
  // The probe and the main queue are captured by reference, hence the rule in Services that the
  // probe outlive the tool queue's tasks.
  s_.toolQueue->post([this, weak, &probe = s_.probe, &main = s_.mainQueue] {
    StatusToolRun run = probe.runStatusTool();
    main.post([this, weak, run = std::move(run)] {
      if (weak.lock()) applyToolRun(run);
    });
  });
}

void ExtensionManager::applyToolRun(const StatusToolRun& run) {
  // A tool that did not start or that timed out counts as not installed, with both flags cleared.
  if (!run.started) {
    managerLog().error("Failed to check extension status: " + run.error);
    setAll(kStatusNotInstalled, false, false);
    return;
  }
  if (run.timedOut) {
    managerLog().error("Extension status tool timed out");
    setAll(kStatusNotInstalled, false, false);
    return;
  }
  const ToolVerdict v = parseToolOutput(run.output);
  // needsApproval_ is left alone on every tool path; only requestNeedsUserApproval sets it.
  if (v.needsCameraExtensionEnabled) {
    extensionStatus_.assign(v.status);
    needsCameraExtensionEnabled_.assign(true);
    isInstalled_.assign(false);
    return;
  }
  setAll(v.status, v.isInstalled, v.needsCameraExtensionEnabled);
}

void ExtensionManager::applyRequestResult(long result) {
  // A completed request sets a provisional status and then checks again, so the final status comes
  // from discovery or the tool. A reboot result or any other value stops without a check.
  if (result == kExtensionRequestCompleted) {
    // A completed removal leaves nothing installed until the check says otherwise.
    if (pendingDeactivation_) {
      extensionStatus_.assign(kStatusNotInstalled);
      isInstalled_.assign(false);
    } else {
      extensionStatus_.assign(kStatusInstalledRestartApps);
      isInstalled_.assign(true);
    }
    checkStatus();
  } else if (result == kExtensionRequestWillCompleteAfterReboot) {
    extensionStatus_.assign(kStatusRestartRequired);
  } else {
    extensionStatus_.assign(kStatusUnknown);
  }
}

std::string ExtensionManager::failureStatus(const ExtensionRequestError& error) {
  // Errors from other domains, such as the direct back-end's "POSIX" ones, show their own
  // description.
  if (error.domain != kExtensionRequestErrorDomain) return "Error: " + error.description;
  switch (error.code) {
    case kExtensionErrorUnknown: return "Error: unknown";
    case kExtensionErrorMissingEntitlement: return "Error: missing entitlement";
    case kExtensionErrorUnsupportedParentLocation: return "Move app to /Applications";
    case kExtensionErrorExtensionNotFound: return "Error: extension not found in bundle";
    case kExtensionErrorCodeSignatureInvalid: return "Error: code signature invalid";
    case kExtensionErrorValidationFailed: return "Error: validation failed";
    case kExtensionErrorForbiddenBySystemPolicy: return "Error: forbidden by system policy";
    case kExtensionErrorAuthorizationRequired: return "Error: missing entitlement on host app";
    default: return "Error code: " + std::to_string(error.code);
  }
}

void ExtensionManager::applyRequestFailure(const ExtensionRequestError& error) {
  // Reading and clearing together means a later answer counts as an installation's unless
  // deactivate runs again.
  const bool wasDeactivation = std::exchange(pendingDeactivation_, false);
  if (wasDeactivation) {
    managerLog().info("Deactivation failed (code " + std::to_string(error.code) +
                      "). Directing user to System Settings.");
    extensionStatus_.assign(kStatusDisableInSettings);
    needsCameraExtensionEnabled_.assign(false);
    return;
  }
  extensionStatus_.assign(failureStatus(error));
}

void ExtensionManager::openExtensionSettings() {
  // With no openURL this does nothing; the result is ignored.
  if (s_.openURL) s_.openURL(kExtensionSettingsURL);
}

}  // namespace cw
