// UpdateStatusLine: which status line the Updates section shows for the checker's state.
// A failed check is never shown as up to date, even when an earlier check succeeded.
//
//   switch (updateStatusLine(checker)) { case UpdateStatusLine::checkFailed: ... }
#pragma once

#include "app/settings/UpdateChecker.h"

namespace cw {

enum class UpdateStatusLine {
  none,             // nothing (never checked, or checking)
  updateAvailable,  // "Update available: v" + latestVersion, with the notes below
  upToDate,         // "You're up to date (v" + currentAppVersion + ")"
  checkFailed,      // "Couldn't check for updates. Check your connection."
};

[[nodiscard]] constexpr UpdateStatusLine updateStatusLine(bool isChecking, bool updateAvailable, bool hasLatestVersion,
                                                          bool hasLastChecked, bool lastCheckFailed) {
  if (updateAvailable && hasLatestVersion) return UpdateStatusLine::updateAvailable;
  if (lastCheckFailed) return UpdateStatusLine::checkFailed;
  if (!isChecking && hasLastChecked && !updateAvailable) return UpdateStatusLine::upToDate;
  return UpdateStatusLine::none;
}

// Main thread.
[[nodiscard]] inline UpdateStatusLine updateStatusLine(const UpdateChecker& c) {
  return updateStatusLine(c.isChecking()(), c.updateAvailable()(), c.latestVersion()().has_value(),
                          c.lastChecked()().has_value(), c.lastCheckFailed()());
}

}  // namespace cw
