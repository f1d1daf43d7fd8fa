// SystemdExtensionRequests: the back-end where a systemd user manager answers. Activation
// copies the extension's executable to a user-owned 0755 place, writes a socket unit that
// listens on the extension's provider socket and a service unit that runs the extension
// (its stop step posts "stopped" when the extension ended while read), enables the socket and
// registers the extension; deactivation disables and removes them. The user manager then
// starts the extension on the first connection.
//
//   SystemdExtensionRequests requests({registry, exe, "1.0.0", unitFolder, SystemdExtensionRequests::systemctl()});
//
// Main thread; the work runs in a task of its own on the request's queue and blocks while
// systemctl runs (10 s at most each).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/virtualcamera/ExtensionRequests.h"
#include "platform/vcam/ExtensionRegistry.h"
#include "platform/vcam/ProcessRunner.h"

namespace cw {

class SystemdExtensionRequests final : public ExtensionRequests {
 public:
  static constexpr const char* kSocketUnit = "cuewright-camera.socket";
  static constexpr const char* kServiceUnit = "cuewright-camera.service";
  // Runs "systemctl --user" with these arguments.
  using Systemctl = std::function<vcam::ToolRun(const std::vector<std::string>& args)>;

  struct Config {
    vcam::ExtensionRegistry registry;
    std::optional<std::filesystem::path> extensionExecutable;
    std::string version;
    std::filesystem::path unitFolder;  // ~/.config/systemd/user
    Systemctl systemctl;
  };
  explicit SystemdExtensionRequests(Config config) : config_(std::move(config)) {}

  void submitActivation(const std::string& identifier, Scheduler& queue,
                        std::weak_ptr<ExtensionRequestDelegate> delegate) override;
  void submitDeactivation(const std::string& identifier, Scheduler& queue,
                          std::weak_ptr<ExtensionRequestDelegate> delegate) override;

  // The units (pure).
  [[nodiscard]] static std::string socketUnitText(const std::string& identifier);
  [[nodiscard]] static std::string serviceUnitText(const std::filesystem::path& executable);
  // A path as one word of a unit's command line: quoted, with \, " and % escaped.
  [[nodiscard]] static std::string quoteExecPath(const std::string& path);
  // A user manager listens at $XDG_RUNTIME_DIR/systemd/private.
  [[nodiscard]] static bool userManagerAnswers(const char* xdgRuntimeDir);
  // $XDG_CONFIG_HOME/systemd/user (default ~/.config/systemd/user).
  [[nodiscard]] static std::filesystem::path defaultUnitFolder();
  // The real systemctl, 10 s at most a call.
  [[nodiscard]] static Systemctl systemctl();

 private:
  // Runs systemctl; nullopt when it succeeded, else the failure to report.
  std::optional<ExtensionRequestError> run(const std::vector<std::string>& args);
  Config config_;
};

}  // namespace cw
