/*
 * Keeps the settings window's selected tab and reset-dialog flag as published values, and
 * subscribes at construction to the navigate-to-tab notification. Sidebar rows are dimmed through
 * navButtonIsDisabled, which reads the extension manager's installed flag; appeared() asks the
 * manager to check that status again. The free functions turn a row's selected and disabled state
 * into how it looks.
 */
#include "app/settings/SettingsNavigation.h"

#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/delegate/SettingsRequests.h"
#include "app/model/TeleprompterModel.h"

namespace cw {
namespace {

// The row that is dimmed while the extension is missing, by its title.
constexpr std::string_view kVirtualCamRawValue = "Virtual Cam";

}  // namespace

SettingsNavigation::SettingsNavigation(NotificationCenter& notifications, ExtensionManager& extensionManager,
                                       TeleprompterModel& model)
    : extensionManager_(extensionManager), model_(model) {
  // The returned token is kept in navigateToken_, and the handler captures `this`.
  navigateToken_ = notifications.addObserver(kNavigateToTabNotification, [this](const Notification& n) { onNavigateToTab(n); });
}

void SettingsNavigation::select(NavItem item) {
  // Selecting the tab already shown returns before assign, so subscribers never see a repeated
  // value.
  if (selected_() == item) return;
  selected_.assign(item);
}

void SettingsNavigation::onNavigateToTab(const Notification& notification) {
  // Only a std::string object counts. A name that navItemFromRawValue does not know is ignored.
  const auto* raw = notification.objectAs<std::string>();
  if (!raw) return;
  if (auto item = navItemFromRawValue(*raw)) select(*item);
}

void SettingsNavigation::appeared() { extensionManager_.checkStatus(); }

bool SettingsNavigation::isDisabled(NavItem item) const {
  return navButtonIsDisabled(item, extensionManager_.isInstalled()());
}

void SettingsNavigation::requestReset() { showResetConfirm_.assign(true); }

// The dialog flag is cleared before the model resets.
void SettingsNavigation::confirmReset() {
  showResetConfirm_.assign(false);
  model_.resetToDefaults();
}

void SettingsNavigation::cancelReset() { showResetConfirm_.assign(false); }

bool navButtonIsDisabled(NavItem item, bool extensionInstalled) {
  // Compares the item's raw value with the Virtual Cam title, so only that row can be disabled.
  return rawValue(item) == kVirtualCamRawValue && !extensionInstalled;
}

NavButtonLook navButtonLook(NavItem item, NavItem selected, bool isDisabled) {
  NavButtonLook look;
  look.highlighted = item == selected;
  // Disabled wins over highlighted: a disabled row that is selected keeps its highlight but is
  // drawn tertiary.
  look.text = isDisabled ? NavTextStyle::tertiary : look.highlighted ? NavTextStyle::primary : NavTextStyle::secondary;
  look.showsMissingMark = isDisabled;
  if (isDisabled) look.helpText = kVirtualCamMissingHelp;
  return look;
}

}  // namespace cw
