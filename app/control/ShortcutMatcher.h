// ShortcutMatcher: which action a key press triggers. The eleven shortcuts are tried in the
// order of the shortcut fields, so of two equal shortcuts the earlier always wins. A shortcut
// matches when its key code is set and equal to the press's, and shift, control, option and
// command are held exactly as stored; caps lock, function and keypad bits are ignored.
//
//   auto table = shortcutTable(model);
//   matchShortcut(table, {15, CueWrightShortcut::kShift | CueWrightShortcut::kCommand});
//   // == CueAction::record with the defaults; {15, 0} is CueAction::restart
//
// Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "app/model/CueAction.h"
#include "app/model/CueWrightShortcut.h"

namespace cw {

class TeleprompterModel;

// A key-down in the stored form: macOS virtual key code and modifier flag bits.
struct KeyPress {
  std::uint16_t keyCode = 0;
  std::uint64_t modifierFlags = 0;
};

// The shortcuts indexed by indexOf(action).
using ShortcutTable = std::array<CueWrightShortcut, kCueActionCount>;

// The model's eleven shortcuts as they stand. Main thread (reads the model).
[[nodiscard]] ShortcutTable shortcutTable(const TeleprompterModel& model);

[[nodiscard]] bool shortcutMatches(const CueWrightShortcut& shortcut, KeyPress press);

// The first action in kShortcutOrder whose shortcut matches; none without a match.
[[nodiscard]] std::optional<CueAction> matchShortcut(const ShortcutTable& shortcuts, KeyPress press);

}  // namespace cw
