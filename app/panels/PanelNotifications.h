// The notifications the panels post and the application delegate and the settings window
// observe, on the default notification centre.
//
//   center.post(kShowSettingsNotification);                       // open the settings window
//   center.post(kNavigateToTabNotification, std::string("Recording"));  // then select a tab
#pragma once

namespace cw {

// Asks the application delegate to open the settings window; no object.
inline constexpr const char* kShowSettingsNotification = "showCueWrightSettings";
// Selects a settings tab; the object is the tab's raw value.
inline constexpr const char* kNavigateToTabNotification = "navigateToTab";

}  // namespace cw
