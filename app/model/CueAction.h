// CueAction: the eleven actions that keyboard shortcuts and MIDI notes trigger, with their
// identifiers ("playPause", "loadSlot3", ...) used in preference keys and by the dispatcher.
//
//   actionName(CueAction::loadSlot3) == "loadSlot3"
//   defaultShortcut(CueAction::record) == CueWrightShortcut{15, kShift | kCommand}
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "app/model/CueWrightShortcut.h"

namespace cw {

// Declared in the order of the shortcut fields.
enum class CueAction {
  playPause,
  restart,
  loadSlot1,
  loadSlot2,
  loadSlot3,
  loadSlot4,
  loadSlot5,
  reverse,
  forward,
  virtualCamera,
  record,
};

inline constexpr std::size_t kCueActionCount = 11;

// The shortcut fields' order (also the order in which key presses are matched).
inline constexpr std::array<CueAction, kCueActionCount> kShortcutOrder{
    CueAction::playPause, CueAction::restart,   CueAction::loadSlot1, CueAction::loadSlot2,
    CueAction::loadSlot3, CueAction::loadSlot4, CueAction::loadSlot5, CueAction::reverse,
    CueAction::forward,   CueAction::virtualCamera, CueAction::record};

// The MIDI fields' order (also the order in which a note is matched).
inline constexpr std::array<CueAction, kCueActionCount> kMidiOrder{
    CueAction::playPause,     CueAction::restart,   CueAction::reverse,   CueAction::forward,
    CueAction::virtualCamera, CueAction::record,    CueAction::loadSlot1, CueAction::loadSlot2,
    CueAction::loadSlot3,     CueAction::loadSlot4, CueAction::loadSlot5};

[[nodiscard]] constexpr std::string_view actionName(CueAction a) {
  switch (a) {
    case CueAction::playPause: return "playPause";
    case CueAction::restart: return "restart";
    case CueAction::loadSlot1: return "loadSlot1";
    case CueAction::loadSlot2: return "loadSlot2";
    case CueAction::loadSlot3: return "loadSlot3";
    case CueAction::loadSlot4: return "loadSlot4";
    case CueAction::loadSlot5: return "loadSlot5";
    case CueAction::reverse: return "reverse";
    case CueAction::forward: return "forward";
    case CueAction::virtualCamera: return "virtualCamera";
    case CueAction::record: return "record";
  }
  return "";
}

[[nodiscard]] constexpr std::optional<CueAction> actionFromName(std::string_view name) {
  for (CueAction a : kShortcutOrder)
    if (actionName(a) == name) return a;
  return std::nullopt;
}

// The slot index 0-4 of a loadSlot action; none for the others.
[[nodiscard]] constexpr std::optional<int> slotIndex(CueAction a) {
  switch (a) {
    case CueAction::loadSlot1: return 0;
    case CueAction::loadSlot2: return 1;
    case CueAction::loadSlot3: return 2;
    case CueAction::loadSlot4: return 3;
    case CueAction::loadSlot5: return 4;
    default: return std::nullopt;
  }
}

[[nodiscard]] constexpr CueWrightShortcut defaultShortcut(CueAction a) {
  constexpr auto kShiftCommand = CueWrightShortcut::kShift | CueWrightShortcut::kCommand;
  switch (a) {
    case CueAction::playPause: return {49, 0};
    case CueAction::restart: return {15, 0};
    case CueAction::loadSlot1: return {18, 0};
    case CueAction::loadSlot2: return {19, 0};
    case CueAction::loadSlot3: return {20, 0};
    case CueAction::loadSlot4: return {21, 0};
    case CueAction::loadSlot5: return {23, 0};
    case CueAction::reverse: return {123, 0};
    case CueAction::forward: return {124, 0};
    case CueAction::virtualCamera: return {9, kShiftCommand};
    case CueAction::record: return {15, kShiftCommand};
  }
  return {};
}

[[nodiscard]] constexpr std::size_t indexOf(CueAction a) { return static_cast<std::size_t>(a); }

}  // namespace cw
