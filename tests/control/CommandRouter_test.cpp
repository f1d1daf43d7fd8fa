/*
 * Tests CommandRouter, which turns action names, key presses and MIDI notes into CueActions and
 * carries them out on a TeleprompterModel and on recording actions, here a fake that logs its
 * calls. SetUp rebuilds the model from in-memory default preferences with an opening script and
 * numbered slot scripts, and counts listening toggles. mark() snapshots the model's tokens, and
 * effects() reports everything changed since then as one Effects value. Tests compare that value
 * with expectedInManualMode, nothing() or listeningSwitched. Key tests cover the default bindings
 * and the text-focus and capture gates; MIDI tests cover bindings and the full path through
 * MIDIManager.
 */
#include "app/control/CommandRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/control/MIDIManager.h"
#include "app/control/ShortcutCapture.h"
#include "platform/media/MidiPacketList.h"
#include "tests/fakes/FakeMidiSource.h"
#include "tests/fakes/FakeRecordingActions.h"
#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

// The modifier pair used by the default record (R) and virtual camera (V) keys.
constexpr std::uint64_t kShiftCommand = CueWrightShortcut::kShift | CueWrightShortcut::kCommand;

// What one action changed, compared as a whole so that an action touching too much fails too.
struct Effects {
  int vadToggles = 0;
  std::int64_t transitions = 0;  // transitionToken increase
  std::int64_t resets = 0;       // scrollResetToken increase
  bool playingOrCountingDown = false;
  bool scrubbing = false;
  double direction = 1;
  std::string script;
  std::vector<std::string> recordingCalls;

  // Defaulted equality compares every field, so any extra side effect makes the test fail.
  friend bool operator==(const Effects&, const Effects&) = default;
  // Lets gtest print both sides when a comparison fails.
  friend std::ostream& operator<<(std::ostream& os, const Effects& e) {
    os << "{vad " << e.vadToggles << ", transitions " << e.transitions << ", resets " << e.resets
       << ", playing " << e.playingOrCountingDown << ", scrubbing " << e.scrubbing << ", direction " << e.direction
       << ", script \"" << e.script << "\", recording [";
    for (const auto& c : e.recordingCalls) os << c << " ";
    return os << "]}";
  }
};

class CommandRouterTest : public ModelFixture {
 protected:
  void SetUp() override {
    isCapturingShortcut = false;
    // The router is released before the model because it was built over *model; SetUp is also
    // called again inside loops, so it must tolerate running on an existing fixture.
    router.reset();
    model.reset();
    prefs = Preferences::inMemory();  // each case starts from the defaults
    recording = FakeRecordingActions{};
    model = make();
    model->setScript("Opening script");
    for (int i = 0; i < kScriptSlotCount; ++i) model->setSlotText("Script " + std::to_string(i + 1), i);
    model->onToggleVADListening = [this] { ++vadToggles; };
    // The focus query reads textFocused at each press, so tests can change it between presses.
    router = std::make_unique<CommandRouter>(*model, recording, [this] { return textFocused; });
    mark();
  }
  // isCapturingShortcut is not a fixture member, so it is cleared here to keep one test's setting
  // out of the next.
  void TearDown() override { isCapturingShortcut = false; }

  // The state the next effects() is measured from.
  void mark() {
    vadToggles = 0;
    recording.calls.clear();
    // Tokens only count up; effects() reports how far each has moved since this snapshot.
    transitionsBefore = model->transitionToken()();
    resetsBefore = model->scrollResetToken()();
  }
  // Playing and counting down are merged because play/pause from the top starts a countdown unless
  // the start delay is zero.
  Effects effects() const {
    return {vadToggles,
            model->transitionToken()() - transitionsBefore,
            model->scrollResetToken()() - resetsBefore,
            model->isPlaying()() || model->isCountingDown()(),
            model->isScrubbing()(),
            model->direction()(),
            model->script()(),
            recording.calls};
  }
  // The effects of nothing at all, from the state after SetUp.
  static Effects nothing() { return {0, 0, 0, false, false, 1, "Opening script", {}}; }
  // Listening switched `times` times, playback untouched.
  static Effects listeningSwitched(int times) {
    Effects e = nothing();
    e.vadToggles = times;
    return e;
  }

  std::unique_ptr<TeleprompterModel> model;
  FakeRecordingActions recording;
  std::unique_ptr<CommandRouter> router;
  bool textFocused = false;
  int vadToggles = 0;
  std::int64_t transitionsBefore = 0;
  std::int64_t resetsBefore = 0;
};

// The effects of each action from the state after SetUp (at the top, stopped, not recording,
// virtual camera off), in the manual mode.
Effects expectedInManualMode(CueAction a) {
  Effects e{0, 0, 0, false, false, 1, "Opening script", {}};
  switch (a) {
    // One transition, and a countdown or playback in progress.
    case CueAction::playPause:  // at the top: the countdown starts
      e.transitions = 1;
      e.playingOrCountingDown = true;
      break;
    case CueAction::restart:
      e.transitions = 1;
      e.resets = 1;
      break;
    // Reverse starts scrubbing backwards, so direction becomes -1.
    case CueAction::reverse:
      e.transitions = 1;
      e.scrubbing = true;
      e.direction = -1;
      break;
    case CueAction::forward:
      e.transitions = 1;
      e.scrubbing = true;
      break;
    // The camera starts off, so the toggle asks for true.
    case CueAction::virtualCamera: e.recordingCalls = {"setVirtualCameraEnabled(true)"}; break;
    case CueAction::record: e.recordingCalls = {"startRecording"}; break;
    case CueAction::loadSlot1:
    case CueAction::loadSlot2:
    case CueAction::loadSlot3:
    case CueAction::loadSlot4:
    case CueAction::loadSlot5:  // the slot's script, from the top
      e.transitions = 1;
      e.resets = 1;
      // slotIndex is zero-based: loadSlot3 gives index 2 and so "Script 3".
      e.script = "Script " + std::to_string(*slotIndex(a) + 1);
      break;
  }
  return e;
}

TEST_F(CommandRouterTest, EveryActionInEveryScrollMode) {
  for (ScrollMode mode : kAllScrollModes) {
    for (CueAction action : kShortcutOrder) {
      // Every combination starts from a fresh model and fake.
      SetUp();
      model->setScrollMode(mode);
      mark();
      router->performAction(actionName(action));
      Effects expected = expectedInManualMode(action);
      // The voice-driven modes switch listening instead of playback.
      if (action == CueAction::playPause && mode != ScrollMode::manual) expected = listeningSwitched(1);
      EXPECT_EQ(effects(), expected) << rawValue(mode) << " " << actionName(action);
    }
  }
}

TEST_F(CommandRouterTest, PlayPauseInVoiceModesWithoutCallbackDoesNothing) {
  // Without a listening callback, play/pause in a voice mode changes nothing at all.
  model->onToggleVADListening = nullptr;
  for (ScrollMode mode : {ScrollMode::voiceActivated, ScrollMode::speechTracked}) {
    model->setScrollMode(mode);
    mark();
    router->performAction("playPause");
    EXPECT_EQ(effects(), nothing()) << rawValue(mode);
  }
}

TEST_F(CommandRouterTest, PlayPauseInManualModeTogglesPlayback) {
  // Zero delay makes the first press play at once instead of counting down.
  model->setStartDelaySeconds(0);
  router->performAction("playPause");
  EXPECT_TRUE(model->isPlaying()());
  router->performAction("playPause");
  EXPECT_FALSE(model->isPlaying()());
  EXPECT_FALSE(model->isCountingDown()());
  EXPECT_EQ(vadToggles, 0);
}

TEST_F(CommandRouterTest, RecordStartsOrStopsByIsRecording) {
  router->performAction("record");
  // Each press reads the current recording state, so presses alternate start and stop.
  router->performAction("record");
  router->performAction("record");
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"startRecording", "stopRecording", "startRecording"}));
  EXPECT_TRUE(recording.recording);
}

TEST_F(CommandRouterTest, RecordThatCannotStartIsAskedToStartAgain) {
  // A failed start leaves the fake not recording, so the next press asks to start again.
  recording.startSucceeds = false;
  router->performAction("record");
  router->performAction("record");
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"startRecording", "startRecording"}));
}

TEST_F(CommandRouterTest, VirtualCameraIsOneAssignmentPerToggle) {
  router->performAction("virtualCamera");
  router->performAction("virtualCamera");
  EXPECT_EQ(recording.calls,
            (std::vector<std::string>{"setVirtualCameraEnabled(true)", "setVirtualCameraEnabled(false)"}));
  // The toggle reads the current state, so a change made elsewhere is respected and the next press
  // turns it off.
  recording.virtualCamera = true;  // turned on elsewhere (the phone, the settings)
  recording.calls.clear();
  router->performAction("virtualCamera");
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"setVirtualCameraEnabled(false)"}));
}

TEST_F(CommandRouterTest, BlankSlotChangesNothing) {
  for (int i = 0; i < kScriptSlotCount; ++i) {
    // An empty or whitespace-only slot counts as blank; index 2 + i in kShortcutOrder is that
    // slot's load action.
    model->setSlotText(i == 2 ? " \n\t " : "", i);
    mark();
    router->performAction(actionName(kShortcutOrder[static_cast<std::size_t>(2 + i)]));
    EXPECT_EQ(effects(), nothing()) << "slot " << i + 1;
  }
}

TEST_F(CommandRouterTest, UnknownIdentifiersDoNothing) {
  // Names match exactly: case, a trailing space or an old name all fail.
  for (const char* id : {"", "PlayPause", "playpause", "play", "loadSlot0", "loadSlot6", "loadSlot", "record ",
                         "togglePlay", "toggleRecord", "toggleVirtualCamera", "reset", "scrubForward"}) {
    router->performAction(id);
    EXPECT_EQ(effects(), nothing()) << '"' << id << '"';
  }
}

// ---------------------------------------------------------------- keys

TEST_F(CommandRouterTest, KeyPressesWithTheDefaults) {
  struct Case {
    KeyPress press;
    KeyEventResult result;
    Effects expected;
    const char* what;
  };
  const Case cases[] = {
      {{49, 0}, KeyEventResult::consumed, expectedInManualMode(CueAction::playPause), "Space"},
      {{15, 0}, KeyEventResult::consumed, expectedInManualMode(CueAction::restart), "R"},
      {{15, kCapsLock}, KeyEventResult::consumed, expectedInManualMode(CueAction::restart), "R with caps lock"},
      {{15, kShiftCommand}, KeyEventResult::consumed, expectedInManualMode(CueAction::record), "Shift+Command+R"},
      {{9, kShiftCommand}, KeyEventResult::consumed, expectedInManualMode(CueAction::virtualCamera), "Shift+Command+V"},
      {{123, 0}, KeyEventResult::consumed, expectedInManualMode(CueAction::reverse), "left"},
      {{124, 0}, KeyEventResult::consumed, expectedInManualMode(CueAction::forward), "right"},
      {{20, 0}, KeyEventResult::consumed, expectedInManualMode(CueAction::loadSlot3), "3"},
      {{15, CueWrightShortcut::kShift}, KeyEventResult::passed, nothing(), "Shift+R"},
      {{12, 0}, KeyEventResult::passed, nothing(), "Q"},
      {{0, 0}, KeyEventResult::passed, nothing(), "A"},
      {{126, 0}, KeyEventResult::passed, nothing(), "up"},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(router->handleKeyDown(c.press), c.result) << c.what;
    EXPECT_EQ(effects(), c.expected) << c.what;
  }
}

TEST_F(CommandRouterTest, ShortcutOnABlankSlotIsStillConsumed) {
  // The key is consumed even though the blank slot changes nothing.
  model->setSlotText("", 2);
  EXPECT_EQ(router->handleKeyDown({20, 0}), KeyEventResult::consumed);
  EXPECT_EQ(effects(), nothing());
}

TEST_F(CommandRouterTest, SpaceInVoiceModesSwitchesListening) {
  for (ScrollMode mode : {ScrollMode::voiceActivated, ScrollMode::speechTracked}) {
    model->setScrollMode(mode);
    mark();
    EXPECT_EQ(router->handleKeyDown({49, 0}), KeyEventResult::consumed);
    EXPECT_EQ(router->handleKeyDown({49, 0}), KeyEventResult::consumed);
    EXPECT_EQ(effects(), listeningSwitched(2)) << rawValue(mode);
  }
}

TEST_F(CommandRouterTest, EverythingPassesWhileTypingOrCapturing) {
  struct Case {
    bool textFocused;
    bool capturing;
  };
  // Either gate alone passes every key, including unbound Q, and nothing runs.
  const Case cases[] = {{true, false}, {false, true}, {true, true}};
  const KeyPress presses[] = {{49, 0}, {123, 0}, {124, 0}, {15, 0}, {15, kShiftCommand}, {20, 0}, {12, 0}};
  for (const Case& c : cases) {
    textFocused = c.textFocused;
    isCapturingShortcut = c.capturing;
    for (KeyPress p : presses) {
      EXPECT_EQ(router->handleKeyDown(p), KeyEventResult::passed)
          << "text " << c.textFocused << " capturing " << c.capturing << " key " << p.keyCode;
    }
    EXPECT_EQ(effects(), nothing()) << "text " << c.textFocused << " capturing " << c.capturing;
  }
  // Both cleared: shortcuts work again, asked afresh at each press.
  textFocused = false;
  isCapturingShortcut = false;
  // Both gates are read again at each press, so shortcuts work once they clear.
  EXPECT_EQ(router->handleKeyDown({15, kShiftCommand}), KeyEventResult::consumed);
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"startRecording"}));
}

TEST_F(CommandRouterTest, WithoutAFocusQueryNothingCountsAsTyping) {
  // Built without a focus query, the router treats text as never focused.
  CommandRouter plain(*model, recording);
  EXPECT_EQ(plain.handleKeyDown({15, kShiftCommand}), KeyEventResult::consumed);
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"startRecording"}));
}

TEST_F(CommandRouterTest, FollowsChangedAndDuplicatedShortcuts) {
  model->setShortcut(CueAction::restart, {49, 0});  // also Space
  model->setShortcut(CueAction::record, {35, CueWrightShortcut::kOption});
  // Space now maps to both play/pause and restart, and play/pause runs.
  EXPECT_EQ(router->handleKeyDown({49, 0}), KeyEventResult::consumed);
  EXPECT_EQ(effects(), expectedInManualMode(CueAction::playPause)) << "the earlier action wins";
  mark();
  // Rebinding record removes its old key, which now passes.
  EXPECT_EQ(router->handleKeyDown({15, kShiftCommand}), KeyEventResult::passed) << "the old record key";
  EXPECT_EQ(router->handleKeyDown({35, CueWrightShortcut::kOption}), KeyEventResult::consumed);
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"startRecording"}));
}

// ---------------------------------------------------------------- MIDI

TEST_F(CommandRouterTest, MidiNotesRunTheirBoundAction) {
  struct Case {
    CueAction bound;
    std::uint8_t note;
  };
  // Includes the lowest and highest notes, 0 and 127.
  const Case cases[] = {{CueAction::playPause, 0},      {CueAction::restart, 1},   {CueAction::reverse, 36},
                        {CueAction::forward, 37},       {CueAction::record, 60},   {CueAction::virtualCamera, 61},
                        {CueAction::loadSlot1, 100},    {CueAction::loadSlot5, 127}};
  for (const Case& c : cases) {
    SetUp();
    model->setMidiBinding(c.bound, c.note);
    mark();
    router->onMIDINote(c.note);
    EXPECT_EQ(effects(), expectedInManualMode(c.bound)) << actionName(c.bound) << " on note " << int(c.note);
  }
}

TEST_F(CommandRouterTest, UnboundMidiNotesAreIgnored) {
  model->setMidiBinding(CueAction::record, 60);
  // 128 lies outside 0–127, so it can never match.
  model->setMidiBinding(CueAction::restart, 128);  // outside the note range: never matches
  for (int note = 0; note <= 127; ++note) {
    if (note != 60) router->onMIDINote(static_cast<std::uint8_t>(note));
  }
  EXPECT_EQ(effects(), nothing());
}

TEST_F(CommandRouterTest, MidiNoteBoundTwiceRunsTheFirstInMidiOrder) {
  model->setMidiBinding(CueAction::loadSlot1, 60);
  model->setMidiBinding(CueAction::record, 60);
  router->onMIDINote(60);
  // Record wins over loadSlot1 on the shared note, as it comes first in the order MIDI bindings
  // are searched.
  EXPECT_EQ(effects(), expectedInManualMode(CueAction::record));
}

TEST_F(CommandRouterTest, MidiIsNotHeldBackWhileTypingOrCapturing) {
  // Only key events pass through to text fields; a MIDI note is no typing.
  model->setMidiBinding(CueAction::record, 60);
  textFocused = true;
  // Neither gate applies to MIDI notes.
  isCapturingShortcut = true;
  router->onMIDINote(60);
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"startRecording"}));
}

// The whole road: a note-on from a source, through the MIDI manager's main-queue hop.
TEST_F(CommandRouterTest, NotesFromTheMidiManager) {
  auto probe = std::make_shared<FakeMidiSource::Probe>();
  probe->sourceCount = 1;
  // The manager hops each note to the main queue, so deliver drains main before checking.
  auto midi = MIDIManager::create(main, std::make_unique<FakeMidiSource>(probe));
  midi->onNoteReceived = [this](std::uint8_t note) { router->onMIDINote(note); };
  auto deliver = [&](std::uint32_t word) {
    MidiPacketListBuilder list;
    list.addPacket(1, {word});
    probe->deliver(list.bytes());
    main.runUntilIdle();
  };
  auto noteOn = [](unsigned channel, unsigned note, unsigned velocity) {
    // Channel goes in bits 16–19, note in bits 8–15 and velocity in bits 0–7.
    return 0x20900000u | (channel << 16) | (note << 8) | velocity;
  };

  model->setMidiBinding(CueAction::virtualCamera, 60);
  model->setMidiBinding(CueAction::playPause, 62);
  deliver(noteOn(0, 60, 100));
  EXPECT_TRUE(recording.virtualCamera) << "first press turns it on";
  // Channel 9 works too, so bindings ignore the channel.
  deliver(noteOn(9, 60, 1));
  EXPECT_FALSE(recording.virtualCamera) << "second press, any channel, turns it off";
  // These three messages produce no calls, so the list keeps only the two toggles.
  deliver(noteOn(0, 60, 0));  // velocity 0 is a note-off
  deliver(0x20803C40u);       // note-off 60
  deliver(noteOn(0, 61, 100));  // unbound
  EXPECT_EQ(recording.calls,
            (std::vector<std::string>{"setVirtualCameraEnabled(true)", "setVirtualCameraEnabled(false)"}));

  model->setScrollMode(ScrollMode::speechTracked);
  mark();
  // In a voice mode the note bound to play/pause toggles listening instead of playback.
  deliver(noteOn(3, 62, 90));
  EXPECT_EQ(effects(), listeningSwitched(1)) << "the play/pause note switches listening";
}

}  // namespace
}  // namespace cw::test
