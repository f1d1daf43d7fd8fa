/*
 * Builds the update menu item from the checker's state and caps the version by UTF-8 code points.
 */
#include "app/delegate/UpdateMenuItemTitle.h"

namespace cw {

std::string capForMenu(const std::string& text, std::size_t maxCodePoints) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes do not start a code point.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // With maxCodePoints 3, "1.2.3" is cut at index 3, giving "1.2…". A text of exactly three code
    // points is returned whole.
    if (count == maxCodePoints) return text.substr(0, i) + "\u2026";
    ++count;
  }
  return text;
}

UpdateMenuItem updateMenuItem(bool isChecking, bool updateAvailable, const std::optional<std::string>& latestVersion) {
  if (isChecking) return {"Checking\u2026", false};
  if (updateAvailable) return {"Update Available \u2014 v" + capForMenu(latestVersion.value_or("")), true};
  return {"Check for Updates", true};
}

}  // namespace cw
