/*
 * Each installed monitor owns a KeyPressFilter that asks the router, through a weak pointer,
 * whether to swallow a key press. Removing the token destroys that filter.
 */
#include "app/control/qt/QtKeyMonitorInstaller.h"

#include "app/control/CommandRouter.h"
#include "platform/ui/KeyPressFilter.h"

namespace cw {

QtKeyMonitorInstaller::QtKeyMonitorInstaller(std::weak_ptr<CommandRouter> router) : router_(std::move(router)) {}

QtKeyMonitorInstaller::~QtKeyMonitorInstaller() = default;

std::optional<KeyMonitorToken> QtKeyMonitorInstaller::installKeyMonitor() {
  std::weak_ptr<CommandRouter> weak = router_;
  auto filter = std::make_unique<KeyPressFilter>([weak](std::uint16_t keyCode, std::uint64_t modifierFlags) {
    auto router = weak.lock();
    // A router that is gone yields false, so the press passes on.
    return router && router->handleKeyDown({keyCode, modifierFlags}) == KeyEventResult::consumed;
  });
  // Tokens start at 1 and only grow, which keeps 0 free and never reuses a token.
  const KeyMonitorToken token = nextToken_++;
  filters_.emplace(token, std::move(filter));
  return token;
}

void QtKeyMonitorInstaller::removeMonitor(KeyMonitorToken token) { filters_.erase(token); }

}  // namespace cw
