// DirectExtensionRequests: the back-end for a desktop without a systemd user manager.
// Activation copies the extension's executable to a user-owned 0755 place and writes its
// registration; deactivation stops the running extension and removes both. While it is
// registered, the application starts it (detached, under its supervisor) whenever discovery
// finds no live provider.
//
//   DirectExtensionRequests requests({registry, extensionExecutable, "1.0.0", lockFile});
//   SocketSystemObject system(providers, "cuewright", [&] { requests.launchIfRegistered(); });
//
// Requests: main thread; the work runs in a task of its own on the request's queue (it blocks
// for the copy and for stopping a running extension, about a second at most).
// launchIfRegistered: any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "app/capture/virtualcamera/ExtensionRequests.h"
#include "platform/vcam/ExtensionRegistry.h"

namespace cw {

class DirectExtensionRequests final : public ExtensionRequests {
 public:
  static constexpr std::chrono::milliseconds kStopPatience{2000};
  static constexpr std::chrono::seconds kLaunchInterval{5};

  struct Config {
    vcam::ExtensionRegistry registry;
    std::optional<std::filesystem::path> extensionExecutable;  // the one to install; none: not found
    std::string version;
    std::filesystem::path lockFile;  // the running extension's instance lock
  };
  explicit DirectExtensionRequests(Config config) : config_(std::move(config)) {}

  void submitActivation(const std::string& identifier, Scheduler& queue,
                        std::weak_ptr<ExtensionRequestDelegate> delegate) override;
  void submitDeactivation(const std::string& identifier, Scheduler& queue,
                          std::weak_ptr<ExtensionRequestDelegate> delegate) override;

  // Starts the registered extension under its supervisor unless it runs or was started less
  // than kLaunchInterval ago. True when it started one.
  bool launchIfRegistered(const std::string& identifier);

 private:
  Config config_;
  std::mutex launchMutex_;
  std::optional<std::chrono::steady_clock::time_point> lastLaunch_;
};

}  // namespace cw
