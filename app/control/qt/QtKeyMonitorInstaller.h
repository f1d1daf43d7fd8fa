// QtKeyMonitorInstaller: the application's key-down monitor over the one application-level
// key filter. Each installed monitor hands every key press (translated to the stored
// shortcut form) to the command router; a press the router consumes reaches no widget.
// The router is held weakly: once it is gone every press passes.
//
//   auto router = std::make_shared<CommandRouter>(model, recordingActions, &KeyPressFilter::textInputHasFocus);
//   QtKeyMonitorInstaller keys(router);
//   AppDelegate delegate({..., keys, ...});   // installs at launch, removes at quit
//
// Main thread only, after the QApplication exists; never blocks.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "app/delegate/KeyMonitorInstaller.h"

namespace cw {

class CommandRouter;
class KeyPressFilter;

class QtKeyMonitorInstaller final : public KeyMonitorInstaller {
 public:
  explicit QtKeyMonitorInstaller(std::weak_ptr<CommandRouter> router);
  ~QtKeyMonitorInstaller() override;
  QtKeyMonitorInstaller(const QtKeyMonitorInstaller&) = delete;
  QtKeyMonitorInstaller& operator=(const QtKeyMonitorInstaller&) = delete;

  // A new monitor; its token is never 0 and never reused.
  std::optional<KeyMonitorToken> installKeyMonitor() override;
  // An unknown or already removed token does nothing.
  void removeMonitor(KeyMonitorToken token) override;

  [[nodiscard]] std::size_t installedCount() const { return filters_.size(); }

 private:
  std::weak_ptr<CommandRouter> router_;
  std::map<KeyMonitorToken, std::unique_ptr<KeyPressFilter>> filters_;
  KeyMonitorToken nextToken_ = 1;
};

}  // namespace cw
