// ShortcutRows: the Shortcuts tab's eleven rows in their three sections, and what a row's
// MIDI pill shows (text, tooltip, whether "Clear MIDI" is offered).
//
//   shortcutSections()[0].title == "Playback";  shortcutSections()[0].rows[0].label == "Play / Pause"
//   midiPillLook(false, 5).text == "Note 5"
//
// Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/model/CueAction.h"

namespace cw {

struct ShortcutRowSpec {
  const char* label;  // also the row's learn slot
  CueAction action;
};

struct ShortcutSectionSpec {
  const char* title;
  std::span<const ShortcutRowSpec> rows;
};

[[nodiscard]] const std::array<ShortcutSectionSpec, 3>& shortcutSections();

inline constexpr const char* kShortcutsTabTitle = "Shortcuts";
inline constexpr const char* kShortcutsTabSubtitle =
    "Click a field and press any key combo (e.g. Ctrl+Shift+P). Esc or Backspace to disable.";
inline constexpr const char* kShortcutsFooter = "Click a field, then press any key combo. Esc or Backspace to disable.";
inline constexpr const char* kShortcutsResetButton = "Reset to Defaults";
inline constexpr const char* kClearMidiItem = "Clear MIDI";

struct MidiPillLook {
  std::string text;      // "Press pedal", "Note 5", "Set MIDI", "No MIDI input"
  bool showsKeySymbol;   // the piano key before the text (not while learning)
  std::string tooltip;
  bool offersClear;      // the context menu holds "Clear MIDI"
  bool learning;         // orange
  friend bool operator==(const MidiPillLook&, const MidiPillLook&) = default;
};

inline constexpr const char* kNoMidiInputText = "No MIDI input";
inline constexpr const char* kNoMidiInputTooltip =
    "No MIDI input is available: the MIDI sequencer (ALSA) does not answer.";

// Without MIDI input (no sequencer, or it failed) the pill never learns: it says so, and a
// note already set stays shown and can still be cleared.
[[nodiscard]] MidiPillLook midiPillLook(bool learning, std::int64_t midiNote, bool hasMidiInput = true);

}  // namespace cw
