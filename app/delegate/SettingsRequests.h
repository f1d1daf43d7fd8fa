// SettingsRequests: what the panels and the tray menu post to have the settings window opened
// on a tab, on the default notification centre. The application delegate opens the window;
// the settings window selects the tab whose raw value the second notification carries.
//
//   center.post(kShowSettingsNotification);                                  // open the window
//   center.post(kNavigateToTabNotification, std::string(kRecordingTabRawValue));  // then a tab
#pragma once

namespace cw {

// Asks the application delegate to open the settings window; no object.
inline constexpr const char* kShowSettingsNotification = "showCueWrightSettings";
// Selects a settings tab; the object is the tab's raw value.
inline constexpr const char* kNavigateToTabNotification = "navigateToTab";

// The raw values of the tabs that are asked for: the tray menu's update item opens the
// updates tab, the recording panel's record button the recording tab.
inline constexpr const char* kUpdatesTabRawValue = "Updates";
inline constexpr const char* kRecordingTabRawValue = "Recording";

}  // namespace cw
