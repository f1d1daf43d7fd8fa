// AboutInfo: the texts of the Updates and About tab: the build's support address, product
// page and attribution, and the tab's fixed labels.
//
//   label->setText(QString::fromStdString(aboutVersionLine(UpdateChecker::currentAppVersion())));
//
// Pure; any thread.
#pragma once

#include <string>

#include "app/settings/UpdateChecker.h"

namespace cw {

// The support address and product page are joined with CW_UPDATE_HOST at compile time by
// string-literal concatenation, so that macro must expand to a string literal and both texts
// follow whatever host the build sets.
inline constexpr const char* kSupportEmail = "support@" CW_UPDATE_HOST;
inline constexpr const char* kProductPageURL = "https://" CW_UPDATE_HOST "/cuewright";
// Starts with a space and a middle dot so that aboutVersionLine can append it straight after the
// version number.
inline constexpr const char* kAboutAttribution = " \u00b7 made by Orbelfin";

inline constexpr const char* kUpdatesTabTitle = "Updates & About";
inline constexpr const char* kUpdatesTabSubtitle = "Check for new versions and find out how to reach us.";
inline constexpr const char* kUpdatesSectionTitle = "Updates";
inline constexpr const char* kAboutSectionTitle = "About";
inline constexpr const char* kCheckForUpdatesTitle = "Check for Updates";
inline constexpr const char* kDownloadTitle = "Download";
inline constexpr const char* kUpdateCheckFailedText = "Couldn't check for updates. Check your connection.";
inline constexpr const char* kAutoCheckTitle = "Automatically check for updates on launch";
inline constexpr const char* kCopyEmailHelp = "Copy email address";
inline constexpr const char* kCopiedText = "Copied!";

// Each line builder joins a fixed prefix to the caller's text as given, for example
// lastCheckedLine("today") gives "Last checked: today".
[[nodiscard]] inline std::string lastCheckedLine(const std::string& lastCheckedText) {
  return "Last checked: " + lastCheckedText;
}
// The "v" is added here, so callers pass the bare version: "1.4" reads "Update available: v1.4".
[[nodiscard]] inline std::string updateAvailableLine(const std::string& latestVersion) {
  return "Update available: v" + latestVersion;
}
[[nodiscard]] inline std::string upToDateLine(const std::string& currentVersion) {
  return "You're up to date (v" + currentVersion + ")";
}
// For "1.4" this gives "cuewright v1.4" followed directly by the attribution.
[[nodiscard]] inline std::string aboutVersionLine(const std::string& currentVersion) {
  return "cuewright v" + currentVersion + kAboutAttribution;
}
[[nodiscard]] inline std::string supportLine() { return std::string("support: ") + kSupportEmail; }

}  // namespace cw
