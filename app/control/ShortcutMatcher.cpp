/*
 * Takes a snapshot of the model's shortcuts and finds the first one, in kShortcutOrder, that a key
 * press matches.
 */
#include "app/control/ShortcutMatcher.h"

#include "app/model/TeleprompterModel.h"

namespace cw {

ShortcutTable shortcutTable(const TeleprompterModel& model) {
  ShortcutTable table;
  for (CueAction a : kShortcutOrder) table[indexOf(a)] = model.shortcut(a)();
  return table;
}

bool shortcutMatches(const CueWrightShortcut& shortcut, KeyPress press) {
  if (shortcut.keyCode == 0 || shortcut.keyCode != press.keyCode) return false;
  // XOR leaves the bits that differ, and the mask keeps only those that count. A stored shift
  // pressed together with caps lock therefore still matches.
  return ((press.modifierFlags ^ shortcut.modifiers) & CueWrightShortcut::kModifierMask) == 0;
}

std::optional<CueAction> matchShortcut(const ShortcutTable& shortcuts, KeyPress press) {
  for (CueAction a : kShortcutOrder)
    if (shortcutMatches(shortcuts[indexOf(a)], press)) return a;
  return std::nullopt;
}

}  // namespace cw
