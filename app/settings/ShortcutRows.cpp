/*
 * Holds the Shortcuts tab's rows in static tables, grouped into three sections through spans. It
 * also chooses what a row's MIDI pill shows from three inputs: the learning state, the assigned
 * note and whether MIDI input exists. A negative note means no note is assigned.
 */
#include "app/settings/ShortcutRows.h"

namespace cw {
namespace {

// The spans in shortcutSections point at these arrays. They have static storage, so the sections
// stay valid for the whole run.
constexpr ShortcutRowSpec kPlaybackRows[] = {
    {"Play / Pause", CueAction::playPause},
    {"Restart from beginning", CueAction::restart},
    {"Scrub reverse", CueAction::reverse},
    {"Scrub forward", CueAction::forward},
};
constexpr ShortcutRowSpec kScriptRows[] = {
    {"Load slot 1", CueAction::loadSlot1}, {"Load slot 2", CueAction::loadSlot2}, {"Load slot 3", CueAction::loadSlot3},
    {"Load slot 4", CueAction::loadSlot4}, {"Load slot 5", CueAction::loadSlot5},
};
constexpr ShortcutRowSpec kRecordingRows[] = {
    {"Virtual camera on/off", CueAction::virtualCamera},
    {"Record / Stop", CueAction::record},
};

}  // namespace

const std::array<ShortcutSectionSpec, 3>& shortcutSections() {
  static const std::array<ShortcutSectionSpec, 3> sections{{
      {"Playback", kPlaybackRows},
      {"Scripts", kScriptRows},
      {"Recording", kRecordingRows},
  }};
  return sections;
}

MidiPillLook midiPillLook(bool learning, std::int64_t note, bool hasMidiInput) {
  // Missing input is checked before learning, so the learning flag has no effect without input.
  if (!hasMidiInput) {
    if (note < 0) return {kNoMidiInputText, false, kNoMidiInputTooltip, false, false};
    // A note already set stays shown and can be cleared. Its tooltip is the no-input text followed
    // by the clear hint.
    return {"Note " + std::to_string(note), true, std::string(kNoMidiInputTooltip) + " Right-click to clear.", true, false};
  }
  if (learning)
    return {"Press pedal", false, "Press your MIDI pedal to assign. Click again to cancel.", note >= 0, true};
  if (note < 0) return {"Set MIDI", true, "Click, then press a MIDI pedal to assign this action.", false, false};
  return {"Note " + std::to_string(note), true, "Click to change the MIDI note. Right-click to clear.", true, false};
}

}  // namespace cw
