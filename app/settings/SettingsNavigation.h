// SettingsNavigation: the settings window's own state and decisions: which tab is selected,
// the "navigateToTab" receiver, the refresh of the camera extension's state whenever the
// window comes on screen, and the "Reset to Defaults" confirmation.
//
//   SettingsNavigation nav(notifications, extensionManager, model);
//   auto t = nav.selected().publisher().sink([](NavItem tab) { rebuildDetail(tab); });
//   nav.select(NavItem::script);          // a sidebar click
//   nav.requestReset();  nav.confirmReset();
//
// The selection lives as long as the object (the window keeps it for the whole run): a new
// one starts on the panel tab. Main thread only.
#pragma once

#include <string>

#include "app/settings/NavItem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Observable.h"

namespace cw {

class ExtensionManager;
class TeleprompterModel;

inline constexpr const char* kResetDialogTitle = "Reset all settings to their defaults?";
inline constexpr const char* kResetDialogMessage = "Your script won't be affected.";
inline constexpr const char* kResetConfirmButton = "Reset to Defaults";
inline constexpr const char* kResetCancelButton = "Cancel";
inline constexpr const char* kResetSidebarButton = "Reset to Defaults";
inline constexpr const char* kVirtualCamMissingHelp = "Extension not installed — click to install";

class SettingsNavigation final : public ObservableObject {
 public:
  SettingsNavigation(NotificationCenter& notifications, ExtensionManager& extensionManager, TeleprompterModel& model);

  [[nodiscard]] const Published<NavItem>& selected() const { return selected_; }
  [[nodiscard]] const Published<bool>& showResetConfirm() const { return showResetConfirm_; }

  // A sidebar click. Choosing the tab already shown changes nothing (and publishes nothing).
  void select(NavItem item);
  // "navigateToTab": a text object naming a tab selects it; anything else is ignored.
  void onNavigateToTab(const Notification& notification);
  // Each time the window comes on screen.
  void appeared();

  // The sidebar row is dimmed (yet clickable) while the camera extension is missing.
  [[nodiscard]] bool isDisabled(NavItem item) const;

  void requestReset();
  // The dialog's destructive action: the teleprompter model's settings back to defaults.
  void confirmReset();
  void cancelReset();

 private:
  ExtensionManager& extensionManager_;
  TeleprompterModel& model_;
  Published<NavItem> selected_{*this, NavItem::panel};
  Published<bool> showResetConfirm_{*this, false};
  Cancellable navigateToken_;
};

// How one sidebar row looks.
enum class NavTextStyle { primary, secondary, tertiary };

struct NavButtonLook {
  NavTextStyle text = NavTextStyle::secondary;
  bool highlighted = false;  // the accent-tinted rounded background
  bool showsMissingMark = false;
  std::string helpText;      // empty: none
  friend bool operator==(const NavButtonLook&, const NavButtonLook&) = default;
};

[[nodiscard]] bool navButtonIsDisabled(NavItem item, bool extensionInstalled);
[[nodiscard]] NavButtonLook navButtonLook(NavItem item, NavItem selected, bool isDisabled);

}  // namespace cw
