// ExtensionActivationCheck: what every request back-end asks before it installs the extension:
// its executable is there, and a registered copy may be replaced (the delegate decides). When
// either fails the delegate is told why.
//
//   bool replacing = false;
//   if (!activationMayProceed(*delegate, exe, registry, id, version, replacing)) return;
//   if (replacing) stopTheRunningCopy();
//
// Runs on the request's queue, like the delegate's answers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/capture/virtualcamera/ExtensionRequests.h"
#include "platform/vcam/ExtensionRegistry.h"

namespace cw {

[[nodiscard]] bool activationMayProceed(ExtensionRequestDelegate& delegate,
                                        const std::optional<std::filesystem::path>& executable,
                                        const vcam::ExtensionRegistry& registry, const std::string& identifier,
                                        const std::string& version, bool& replacing);

}  // namespace cw
