// UpdateMenuItemTitle: the menu's update item, as a pure function of the update checker's
// state. A version from the network is capped so a long text cannot stretch the menu.
//
//   UpdateMenuItem item = updateMenuItem(checker.isChecking()(), checker.updateAvailable()(),
//                                        checker.latestVersion()());
//   action->setText(item.title); action->setEnabled(item.enabled);
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace cw {

inline constexpr std::size_t kMenuVersionMaxCodePoints = 24;  // longer versions end in "…"

struct UpdateMenuItem {
  std::string title;
  bool enabled = true;
  friend bool operator==(const UpdateMenuItem&, const UpdateMenuItem&) = default;
};

// "Checking…" (disabled) while checking; "Update Available — v" + version while an update is
// known (the bare "v" without a version); else "Check for Updates".
[[nodiscard]] UpdateMenuItem updateMenuItem(bool isChecking, bool updateAvailable,
                                            const std::optional<std::string>& latestVersion);

// The first `maxCodePoints` code points of UTF-8 `text`, plus "…" when something was cut.
[[nodiscard]] std::string capForMenu(const std::string& text, std::size_t maxCodePoints = kMenuVersionMaxCodePoints);

}  // namespace cw
