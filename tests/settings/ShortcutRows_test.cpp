// The Shortcuts tab's rows, the MIDI pill's looks, and MIDI learn on a real MIDI manager.
#include "app/settings/ShortcutRows.h"

#include <gtest/gtest.h>

#include "app/control/MIDIManager.h"
#include "app/settings/MidiLearn.h"
#include "tests/fakes/FakeMidiSource.h"
#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

// The sections are walked in order and their rows flattened, so the check covers both the order of
// the rows and the section each row falls in.
TEST(ShortcutRows, ElevenRowsInThreeSections) {
  struct Row {
    const char* section;
    const char* label;
    CueAction action;
  } expected[] = {
      {"Playback", "Play / Pause", CueAction::playPause},
      {"Playback", "Restart from beginning", CueAction::restart},
      {"Playback", "Scrub reverse", CueAction::reverse},
      {"Playback", "Scrub forward", CueAction::forward},
      {"Scripts", "Load slot 1", CueAction::loadSlot1},
      {"Scripts", "Load slot 2", CueAction::loadSlot2},
      {"Scripts", "Load slot 3", CueAction::loadSlot3},
      {"Scripts", "Load slot 4", CueAction::loadSlot4},
      {"Scripts", "Load slot 5", CueAction::loadSlot5},
      {"Recording", "Virtual camera on/off", CueAction::virtualCamera},
      {"Recording", "Record / Stop", CueAction::record},
  };
  std::size_t i = 0;
  for (const ShortcutSectionSpec& section : shortcutSections()) {
    for (const ShortcutRowSpec& row : section.rows) {
      // Stops before expected[i] is read past its end if more rows appear than the table holds.
      ASSERT_LT(i, std::size(expected));
      EXPECT_STREQ(section.title, expected[i].section);
      EXPECT_STREQ(row.label, expected[i].label);
      EXPECT_EQ(row.action, expected[i].action);
      ++i;
    }
  }
  EXPECT_EQ(i, 11u);
}

// midiPillLook takes the learning state and the bound note, where -1 means none and 0 is a real
// binding. While learning, the label is the prompt whatever the note, but the fourth field still
// follows whether a note is set; in every row here it is true exactly when the note is 0 or more.
TEST(MidiPill, Looks) {
  struct Case {
    bool learning;
    std::int64_t note;
    MidiPillLook look;
  } cases[] = {
      {true, -1, {"Press pedal", false, "Press your MIDI pedal to assign. Click again to cancel.", false, true}},
      {true, 7, {"Press pedal", false, "Press your MIDI pedal to assign. Click again to cancel.", true, true}},
      {false, -1, {"Set MIDI", true, "Click, then press a MIDI pedal to assign this action.", false, false}},
      {false, 0, {"Note 0", true, "Click to change the MIDI note. Right-click to clear.", true, false}},
      {false, 5, {"Note 5", true, "Click to change the MIDI note. Right-click to clear.", true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(midiPillLook(c.learning, c.note), c.look) << c.learning << " " << c.note;
  // No MIDI input: never "Press pedal", a set note stays and can be cleared.
  const char* none = "No MIDI input is available: the MIDI sequencer (ALSA) does not answer.";
  // With no input, a set note keeps its label, and the help text is the offline message with the
  // clear hint appended.
  const std::string noneClear = std::string(none) + " Right-click to clear.";
  const Case offline[] = {
      {true, -1, {"No MIDI input", false, none, false, false}},
      {false, -1, {"No MIDI input", false, none, false, false}},
      {true, 7, {"Note 7", true, noneClear, true, false}},
      {false, 0, {"Note 0", true, noneClear, true, false}},
  };
  // The third argument false means no MIDI input. Learning is then never shown, and the last field
  // is false in every offline row.
  for (const Case& c : offline)
    EXPECT_EQ(midiPillLook(c.learning, c.note, false), c.look) << c.learning << " " << c.note;
}

// Wires a real MIDIManager to a fake source that shares a probe. Every note dispatched as an
// action is recorded in performed, so a note used up by learning shows as absent from that list.
struct MidiRig : ModelRig {
  std::shared_ptr<FakeMidiSource::Probe> probe = std::make_shared<FakeMidiSource::Probe>();
  std::shared_ptr<MIDIManager> midi = MIDIManager::create(main, std::make_unique<FakeMidiSource>(probe));
  std::vector<int> performed;
  MidiRig() {
    midi->onNoteReceived = [this](std::uint8_t note) { performed.push_back(note); };
  }
};

// Toggling the same row twice cancels learning and clears the completion without changing the
// stored note. Toggling another row moves learning to that row. The next note is learned into that
// action only, stored under its preference key and not dispatched. The note after that is
// dispatched normally. clearMidiNote sets the binding back to -1.
TEST(MidiLearn, ToggleCancelsMovesAndLearnsIntoTheModel) {
  MidiRig rig;
  rig.model->setMidiBinding(CueAction::restart, 9);
  toggleMidiLearning(*rig.midi, "Restart from beginning", *rig.model, CueAction::restart);
  EXPECT_TRUE(isLearning(*rig.midi, "Restart from beginning"));
  toggleMidiLearning(*rig.midi, "Restart from beginning", *rig.model, CueAction::restart);
  EXPECT_FALSE(rig.midi->activeLearningSlot().has_value());
  EXPECT_FALSE(static_cast<bool>(rig.midi->learningCompletion));
  EXPECT_EQ(rig.model->midiBinding(CueAction::restart)(), 9) << "cancel keeps the note";

  toggleMidiLearning(*rig.midi, "Restart from beginning", *rig.model, CueAction::restart);
  toggleMidiLearning(*rig.midi, "Record / Stop", *rig.model, CueAction::record);
  EXPECT_TRUE(isLearning(*rig.midi, "Record / Stop"));
  rig.midi->handleNote(60);
  EXPECT_EQ(rig.model->midiBinding(CueAction::record)(), 60);
  EXPECT_EQ(rig.model->midiBinding(CueAction::restart)(), 9) << "the first row keeps its note";
  EXPECT_TRUE(rig.performed.empty()) << "a learned note performs nothing";
  EXPECT_FALSE(rig.midi->activeLearningSlot().has_value());
  rig.midi->handleNote(60);
  EXPECT_EQ(rig.performed, std::vector<int>{60}) << "the next note is dispatched";
  EXPECT_EQ(rig.prefs->integerValue("cw.midi.record"), std::optional<std::int64_t>(60));

  clearMidiNote(*rig.model, CueAction::record);
  EXPECT_EQ(rig.model->midiBinding(CueAction::record)(), -1);
}

// resetShortcuts returns every MIDI note checked here to none and the key shortcut to its default.
// It leaves the manager in learn mode on the same row.
TEST(MidiLearn, ResetToDefaultsClearsNotesButNotLearnMode) {
  MidiRig rig;
  rig.model->setMidiBinding(CueAction::loadSlot2, 0);
  rig.model->setShortcut(CueAction::playPause, {35, 0});
  toggleMidiLearning(*rig.midi, "Load slot 2", *rig.model, CueAction::loadSlot2);
  rig.model->resetShortcuts();
  EXPECT_EQ(rig.model->midiBinding(CueAction::loadSlot2)(), -1);
  EXPECT_EQ(rig.model->shortcut(CueAction::playPause)(), defaultShortcut(CueAction::playPause));
  EXPECT_TRUE(isLearning(*rig.midi, "Load slot 2"));
}

}  // namespace
}  // namespace cw::test
