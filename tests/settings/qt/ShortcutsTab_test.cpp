// The Shortcuts tab: key capture from key events with explicit scan codes on the path the
// platform delivers them (the window, the application's key handler, the field), the MIDI
// pills, reset, and a learn that outlives the tab.
#include "app/settings/qt/ShortcutsTab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QTest>

#include "app/control/ShortcutCapture.h"
#include "platform/media/MidiPacketList.h"
#include "platform/ui/KeyPressFilter.h"
#include "tests/fakes/FakeMidiSource.h"
#include "tests/fakes/qt/SettingsRig.h"
#include "tests/fakes/qt/ShellRig.h"
#include "tests/ui/detail/QtTestSupport.h"

namespace cw::test {
namespace {

// X11 keycodes: the evdev code + 8.
constexpr quint32 kScanP = 25 + 8;
constexpr quint32 kScanR = 19 + 8;
constexpr quint32 kScanEscape = 1 + 8;
constexpr quint32 kScanBackspace = 14 + 8;
constexpr quint32 kScanTab = 15 + 8;
constexpr quint32 kScanReturn = 28 + 8;
constexpr quint32 kScanShiftL = 42 + 8;
// Keypad 5 is used as a key that has no entry in the table.
constexpr quint32 kScanKeypad5 = 76 + 8;

// The window with the tab, the application's key handler standing in for the command router
// (it lets keys through while a field captures, as the router does), and a press counter.
struct CaptureScene {
  SettingsRig rig;
  Subject<Unit> hidden;
  QWidget window;
  // The tab and the button are children of window and are deleted with it; both are declared after
  // rig and hidden, which the tab is built from.
  ShortcutsTab* tab = new ShortcutsTab(*rig.model, *rig.midiManager, hidden.publisher(), &window);
  QPushButton* elsewhere = new QPushButton("elsewhere", &window);
  // Holds the code and modifiers of each key the handler performs, in the order they came.
  std::vector<std::pair<std::uint16_t, std::uint64_t>> performed;
  KeyPressFilter handler{[this](std::uint16_t code, std::uint64_t mods) {
    if (isCapturingShortcut) return false;
    performed.emplace_back(code, mods);
    return true;
  }};

  // Lowers the shared flag before anything else in case an earlier test left it up; the tab
  // (0–660) and the button (665–695) are stacked inside the 700-high window so both are shown.
  CaptureScene() {
    isCapturingShortcut = false;
    window.resize(620, 700);
    tab->setGeometry(0, 0, 620, 660);
    elsewhere->setGeometry(0, 665, 100, 30);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  ~CaptureScene() { isCapturingShortcut = false; }

  KeyCaptureField& field(CueAction a) { return tab->row(a).field(); }
  void startCapture(CueAction a) {
    KeyCaptureField& f = field(a);
    click(f);
    EXPECT_TRUE(spinUntil([&] { return f.hasFocus(); }));
    EXPECT_TRUE(f.isRecording());
  }
  // A key event as the platform hands it to the window, with its X11 keycode.
  void key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods, quint32 scan, bool repeat = false) {
    // Text and the native key and modifiers are left empty; only the scan code is native, and the
    // field maps that scan code to the stored code.
    QKeyEvent event(type, qtKey, mods, scan, 0, 0, QString(), repeat);
    // Sent to the QWindow rather than the field, so Qt delivers it to the focused widget as it
    // would a key from the platform.
    QCoreApplication::sendEvent(window.windowHandle(), &event);
  }
  void press(int qtKey, Qt::KeyboardModifiers mods, quint32 scan, bool repeat = false) {
    key(QEvent::KeyPress, qtKey, mods, scan, repeat);
  }
  // Reads the model's current value, so it reflects both what the capture stored and what reset
  // restored.
  CueWrightShortcut stored(CueAction a) const { return rig.model->shortcut(a)(); }
};

TEST(KeyCaptureField, ShiftCtrlPIsStoredInTheMacForm) {
  CaptureScene s;
  KeyCaptureField& f = s.field(CueAction::playPause);
  EXPECT_EQ(f.text(), "Space");
  // Shift and then Ctrl are pressed alone first: the field shows the partial combination with Ctrl
  // ahead of Shift, whatever order they were pressed in, and keeps recording until a key that is
  // not a modifier arrives.
  s.startCapture(CueAction::playPause);
  EXPECT_TRUE(isCapturingShortcut);
  EXPECT_EQ(f.text(), QString::fromUtf8("Press shortcut…"));
  s.press(Qt::Key_Shift, Qt::ShiftModifier, kScanShiftL);
  s.press(Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier, 37 + 8);
  EXPECT_EQ(f.text(), QString::fromUtf8("Ctrl+Shift+…"));
  s.press(Qt::Key_P, Qt::ShiftModifier | Qt::ControlModifier, kScanP);
  // The capture stores P (35) with Ctrl 0x100000 plus Shift 0x20000, writes both preference keys,
  // ends recording, drops focus and lowers the flag.
  EXPECT_EQ(s.stored(CueAction::playPause), (CueWrightShortcut{35, 0x120000}));
  EXPECT_EQ(s.rig.prefs->integerValue("cw.shortcut.playPause"), std::optional<std::int64_t>(35));
  EXPECT_EQ(s.rig.prefs->integerValue("cw.shortcut.playPause.mods"), std::optional<std::int64_t>(0x120000));
  EXPECT_FALSE(f.isRecording());
  EXPECT_FALSE(isCapturingShortcut);
  EXPECT_FALSE(f.hasFocus());
  EXPECT_EQ(f.text(), "Ctrl+Shift+P");
  EXPECT_TRUE(s.performed.empty());
}

// Escape, even with Ctrl held, and Backspace clear the shortcut to {0, 0}, shown as "—"; every
// other row stores a code and the modifier bits, with the keypad bit removed (Alt+P stores only
// Alt's 0x80000).
TEST(KeyCaptureField, KeyCases) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers mods;
    quint32 scan;
    CueWrightShortcut stored;
    const char* shown;
  } cases[] = {
      {Qt::Key_Escape, Qt::ControlModifier, kScanEscape, {0, 0}, "—"},
      {Qt::Key_Backspace, Qt::NoModifier, kScanBackspace, {0, 0}, "—"},
      {Qt::Key_Tab, Qt::NoModifier, kScanTab, {48, 0}, "Tab"},
      {Qt::Key_Return, Qt::ShiftModifier, kScanReturn, {36, 0x20000}, "Shift+Return"},
      // The keypad bit is never stored.
      {Qt::Key_P, Qt::KeypadModifier | Qt::AltModifier, kScanP, {35, 0x80000}, "Alt+P"},
      {Qt::Key_R, Qt::NoModifier, kScanR, {15, 0}, "R"},
      // The navigation block, F13 and above, and the ISO key beside Left Shift (X11 keycode =
      // evdev + 8; the ISO key reports the layout's "<").
      {Qt::Key_Home, Qt::NoModifier, 102 + 8, {115, 0}, "Home"},
      {Qt::Key_End, Qt::NoModifier, 107 + 8, {119, 0}, "End"},
      {Qt::Key_PageUp, Qt::NoModifier, 104 + 8, {116, 0}, "Page Up"},
      {Qt::Key_PageDown, Qt::ShiftModifier, 109 + 8, {121, 0x20000}, "Shift+Page Down"},
      {Qt::Key_Insert, Qt::NoModifier, 110 + 8, {114, 0}, "Insert"},
      {Qt::Key_F13, Qt::ControlModifier, 183 + 8, {105, 0x100000}, "Ctrl+F13"},
      {Qt::Key_F20, Qt::MetaModifier, 190 + 8, {90, 0x40000}, "Super+F20"},
      {Qt::Key_Less, Qt::NoModifier, 86 + 8, {10, 0}, "<>"},
  };
  for (const Case& c : cases) {
    // A fresh scene for each case, so the stored value starts from its default and the destructor
    // lowers the flag between cases.
    CaptureScene s;
    s.startCapture(CueAction::restart);
    s.press(c.qtKey, c.mods, c.scan);
    EXPECT_EQ(s.stored(CueAction::restart), c.stored) << c.shown;
    EXPECT_EQ(s.field(CueAction::restart).text(), QString::fromUtf8(c.shown));
    EXPECT_FALSE(isCapturingShortcut);
    EXPECT_TRUE(s.tab->row(CueAction::restart).field().isVisible()) << "Tab did not move anything away";
    EXPECT_TRUE(s.performed.empty()) << c.shown;
  }
}

// Keypad 5 and Caps Lock have no entry in the table: each is ignored, recording goes on, and the
// default shortcut stays.
TEST(KeyCaptureField, AKeyOutsideTheTableKeepsCapturing) {
  CaptureScene s;
  s.startCapture(CueAction::forward);
  s.press(Qt::Key_5, Qt::KeypadModifier, kScanKeypad5);
  s.press(Qt::Key_CapsLock, Qt::NoModifier, 58 + 8);
  EXPECT_TRUE(s.field(CueAction::forward).isRecording());
  EXPECT_EQ(s.stored(CueAction::forward), defaultShortcut(CueAction::forward));
}

TEST(KeyCaptureField, AnotherActionsCombinationIsStoredNotPerformed) {
  CaptureScene s;
  s.startCapture(CueAction::loadSlot1);
  // Ctrl+Shift+R is the record shortcut.
  s.press(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, kScanR);
  EXPECT_EQ(s.stored(CueAction::loadSlot1), (CueWrightShortcut{15, 0x120000}));
  // Capturing a combination that another action already uses does not clear that action's binding.
  EXPECT_EQ(s.stored(CueAction::record), (CueWrightShortcut{15, 0x120000})) << "duplicates are allowed";
  EXPECT_TRUE(s.performed.empty());
  // Holding the key: its auto-repeat is not performed either, until the key is let go.
  s.press(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, kScanR, true);
  s.key(QEvent::KeyRelease, Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, kScanR, true);
  s.press(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, kScanR, true);
  EXPECT_TRUE(s.performed.empty());
  s.key(QEvent::KeyRelease, Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, kScanR);
  s.press(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, kScanR);
  EXPECT_EQ(s.performed.size(), 1u) << "a new press after the capture is a shortcut again";
}

TEST(KeyCaptureField, ApplicationShortcutsAreCapturedNotActedOn) {
  CaptureScene s;
  int triggered = 0;
  // A QShortcut on the same window checks that Qt's shortcut matching does not fire while the
  // field captures; the first Ctrl+P is stored as {35, 0x100000}, and only the second one triggers
  // it.
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), &s.window);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++triggered; });
  s.startCapture(CueAction::reverse);
  QTest::keyClick(s.window.windowHandle(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(triggered, 0);
  EXPECT_EQ(s.stored(CueAction::reverse), (CueWrightShortcut{35, 0x100000}));
  QTest::keyClick(s.window.windowHandle(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(triggered, 1) << "once the capture is over the shortcut works";
}

// Three ways end a capture without storing anything: focus moving to another widget, a message on
// the hidden publisher, and the window losing activation; moving from one field to another keeps
// the flag up.
TEST(KeyCaptureField, FocusElsewhereHidingAndDeactivatingEndTheCapture) {
  CaptureScene s;
  s.startCapture(CueAction::playPause);
  s.elsewhere->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(isCapturingShortcut);
  EXPECT_EQ(s.stored(CueAction::playPause), defaultShortcut(CueAction::playPause));
  EXPECT_EQ(s.field(CueAction::playPause).text(), "Space");

  // From one field to another: the flag stays up.
  s.startCapture(CueAction::playPause);
  s.startCapture(CueAction::restart);
  EXPECT_TRUE(isCapturingShortcut);
  EXPECT_FALSE(s.field(CueAction::playPause).isRecording());

  s.hidden.send(Unit{});
  EXPECT_FALSE(isCapturingShortcut);

  s.startCapture(CueAction::record);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(isCapturingShortcut) << "the window deactivated";
  s.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
  EXPECT_FALSE(s.field(CueAction::record).isRecording()) << "coming back does not resume it";
  EXPECT_FALSE(isCapturingShortcut);
}

// Deleting the tab destroys the field while it records; its destruction alone must lower the flag.
TEST(KeyCaptureField, AFieldDestroyedWhileCapturingLowersTheFlag) {
  CaptureScene s;
  s.startCapture(CueAction::virtualCamera);
  delete s.tab;
  EXPECT_FALSE(isCapturingShortcut);
}

TEST(ShortcutsTabView, RowsPillsAndReset) {
  SettingsRig rig;
  Subject<Unit> hidden;
  rig.model->setMidiBinding(CueAction::restart, 0);
  rig.model->setShortcut(CueAction::record, {35, 0});
  ShortcutsTab tab(*rig.model, *rig.midiManager, hidden.publisher());
  // Eleven rows, each with a MIDI pill; a bound pill shows its note and offers one context action
  // that clears it, while an unbound pill has none.
  ASSERT_EQ(tab.rows().size(), 11u);
  for (ShortcutEditRow* row : tab.rows()) ASSERT_NE(row->pill(), nullptr);
  SetMidiPill& restart = *tab.row(CueAction::restart).pill();
  EXPECT_EQ(restart.text(), "Note 0");
  EXPECT_EQ(restart.toolTip(), "Click to change the MIDI note. Right-click to clear.");
  EXPECT_EQ(restart.contextMenu()->actions().size(), 1);
  SetMidiPill& play = *tab.row(CueAction::playPause).pill();
  EXPECT_EQ(play.text(), "Set MIDI");
  EXPECT_TRUE(play.contextMenu()->actions().isEmpty());

  play.click();
  EXPECT_EQ(play.text(), "Press pedal");
  EXPECT_EQ(play.toolTip(), "Press your MIDI pedal to assign. Click again to cancel.");
  // Only one pill learns at a time: starting a learn on restart returns play to "Set MIDI".
  restart.click();
  EXPECT_EQ(play.text(), "Set MIDI") << "learning moved to the other row";
  EXPECT_EQ(restart.text(), "Press pedal");
  rig.midiManager->handleNote(5);
  EXPECT_EQ(restart.text(), "Note 5");
  EXPECT_EQ(rig.model->midiBinding(CueAction::restart)(), 5);

  restart.contextMenu()->actions().front()->trigger();
  EXPECT_EQ(restart.text(), "Set MIDI");
  EXPECT_TRUE(restart.contextMenu()->actions().isEmpty());

  rig.model->setMidiBinding(CueAction::forward, 3);
  // Reset clears MIDI bindings and restores the default keys, so record's {35, 0} goes back to
  // Ctrl+Shift+R.
  tab.resetButton().click();
  EXPECT_EQ(tab.row(CueAction::forward).pill()->text(), "Set MIDI");
  EXPECT_EQ(tab.row(CueAction::record).field().text(), "Ctrl+Shift+R");
}

// With no MIDI system (no sequencer) a pill that learned would wait for ever: it says there is
// no MIDI input, never learns, and follows the input coming back.
TEST(ShortcutsTabView, WithoutMidiInputThePillsSaySoAndNeverWaitForAPedal) {
  SettingsRig rig;
  auto probe = std::make_shared<FakeMidiSource::Probe>();
  probe->clientStatus = -2;  // as ALSA answers without /dev/snd/seq
  std::shared_ptr<MIDIManager> midi = MIDIManager::create(rig.main, std::make_unique<FakeMidiSource>(probe));
  Subject<Unit> hidden;
  rig.model->setMidiBinding(CueAction::restart, 5);
  ShortcutsTab tab(*rig.model, *midi, hidden.publisher());
  tab.resize(600, 500);
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  SetMidiPill& play = *tab.row(CueAction::playPause).pill();
  EXPECT_EQ(play.text(), "No MIDI input");
  EXPECT_EQ(play.toolTip(), "No MIDI input is available: the MIDI sequencer (ALSA) does not answer.");
  // The tab is shown, so a real mouse click is used; rig.settle then runs any work the click
  // posted before the checks.
  QTest::mouseClick(&play, Qt::LeftButton);
  rig.settle();
  EXPECT_EQ(play.text(), "No MIDI input") << "never \"Press pedal\"";
  EXPECT_FALSE(midi->activeLearningSlot().has_value());
  SetMidiPill& restart = *tab.row(CueAction::restart).pill();
  EXPECT_EQ(restart.text(), "Note 5") << "a stored note is kept";
  EXPECT_EQ(restart.contextMenu()->actions().size(), 1) << "and can still be cleared";
  EXPECT_EQ(rig.model->midiBinding(CueAction::restart)(), 5);

}

TEST(ShortcutsTabView, APillFollowsMidiInputGoingAndComingBack) {
  SettingsRig rig;
  auto probe = std::make_shared<FakeMidiSource::Probe>();
  std::shared_ptr<MIDIManager> midi = MIDIManager::create(rig.main, std::make_unique<FakeMidiSource>(probe));
  Subject<Unit> hidden;
  ShortcutsTab tab(*rig.model, *midi, hidden.publisher());
  SetMidiPill& play = *tab.row(CueAction::playPause).pill();
  EXPECT_EQ(play.text(), "Set MIDI");
  play.click();
  EXPECT_EQ(play.text(), "Press pedal");
  // Failing a receive drops the input; the manager reopens the source after one second of fake
  // time, and the pending learn resumes its "Press pedal" state instead of being cancelled.
  probe->failReceive(-5);
  rig.main.runUntilIdle();
  EXPECT_EQ(play.text(), "No MIDI input") << "while the sequencer is reopened";
  rig.main.advance(std::chrono::seconds(1));
  rig.main.runUntilIdle();
  ASSERT_TRUE(midi->hasInput());
  EXPECT_EQ(play.text(), "Press pedal") << "the learn still waits, and now a pedal can answer";
  MidiPacketListBuilder list;
  list.addPacket(1, {0x20900000u | (9u << 8) | 100u});  // note-on, note 9
  probe->deliver(list.bytes());
  rig.main.runUntilIdle();
  EXPECT_EQ(rig.model->midiBinding(CueAction::playPause)(), 9);
  EXPECT_EQ(play.text(), "Note 9");
}

// The learn is kept by the MIDI manager under the slot's name, not by the pill, so it survives the
// tab: the first note binds loadSlot3 and is not performed, while the second is passed to
// onNoteReceived.
TEST(ShortcutsTabView, ALearnThatOutlivesTheTabLandsInTheModel) {
  SettingsRig rig;
  Subject<Unit> hidden;
  int performed = 0;
  rig.midiManager->onNoteReceived = [&](std::uint8_t) { ++performed; };
  {
    auto* tab = new ShortcutsTab(*rig.model, *rig.midiManager, hidden.publisher());
    tab->row(CueAction::loadSlot3).pill()->click();
    delete tab;
  }
  ASSERT_EQ(rig.midiManager->activeLearningSlot(), std::optional<std::string>("Load slot 3"));
  rig.midiManager->handleNote(42);
  EXPECT_EQ(rig.model->midiBinding(CueAction::loadSlot3)(), 42);
  EXPECT_EQ(performed, 0);
  rig.midiManager->handleNote(42);
  EXPECT_EQ(performed, 1);
}

}  // namespace
}  // namespace cw::test
