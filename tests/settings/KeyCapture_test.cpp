// A shortcut field's capture: the key cases, what it shows, the flag, the repeat guard.
#include "app/settings/KeyCapture.h"

#include <gtest/gtest.h>

#include "app/control/ShortcutCapture.h"
#include "platform/foundation/KeyCodes.h"

namespace cw::test {
namespace {

constexpr std::uint64_t kShift = CueWrightShortcut::kShift;
constexpr std::uint64_t kCommand = CueWrightShortcut::kCommand;
constexpr std::uint64_t kControl = CueWrightShortcut::kControl;
constexpr std::uint64_t kOption = CueWrightShortcut::kOption;
// These bits are not stored shortcut flags; the cases below show them dropped from the stored
// modifiers.
constexpr std::uint64_t kCapsLock = 0x10000;
constexpr std::uint64_t kNumericPad = 0x200000;
constexpr std::uint64_t kFunction = 0x800000;

// The fixture starts from key 49 with no modifiers, which a later test shows as "Space". Each
// capture replaces it and is counted.
struct KeyCaptureTest : ::testing::Test {
  CueWrightShortcut stored{49, 0};
  int captures = 0;
  KeyCapture capture{[this](CueWrightShortcut s) {
    stored = s;
    ++captures;
  }};
  // isCapturingShortcut is shared global state, so it is lowered after each test to keep a raised
  // flag from leaking into the next.
  void TearDown() override { isCapturingShortcut = false; }
};

// Escape and Backspace store an empty shortcut, shown as a dash. In the shown text the command bit
// reads Ctrl, the control bit Super and the option bit Alt, as in Ctrl+Return and Alt+Super+Home.
TEST_F(KeyCaptureTest, KeyCases) {
  struct Case {
    std::uint16_t keyCode;
    std::uint64_t modifiers;
    CueWrightShortcut stored;
    const char* shown;
  } cases[] = {
      {35, kShift | kCommand, {35, 0x120000}, "Ctrl+Shift+P"},
      {53, kControl, {0, 0}, "\u2014"},                   // Escape clears, whatever is held
      {51, 0, {0, 0}, "\u2014"},                          // Backspace clears
      {35, kCapsLock | kShift, {35, kShift}, "Shift+P"},  // Caps Lock never stored
      {123, kNumericPad | kFunction, {123, 0}, "Left"},
      {48, 0, {48, 0}, "Tab"},
      {36, kCommand, {36, kCommand}, "Ctrl+Return"},
      {115, kControl | kOption, {115, kControl | kOption}, "Alt+Super+Home"},
      {10, kCommand, {10, kCommand}, "Ctrl+<>"},
      {15, 0, {15, 0}, "R"},
  };
  for (const Case& c : cases) {
    capture.begin();
    EXPECT_TRUE(isCapturingShortcut);
    // Any result but ignored means the key was taken. After it, recording stops, the global flag
    // is lowered and the field shows the stored shortcut.
    EXPECT_NE(capture.keyDown(c.keyCode, c.modifiers), KeyCapture::KeyResult::ignored);
    EXPECT_EQ(stored, c.stored) << c.keyCode;
    EXPECT_FALSE(capture.isRecording());
    EXPECT_FALSE(isCapturingShortcut);
    EXPECT_EQ(capture.text(stored), c.shown) << c.keyCode;
  }
}

// While recording, modifier changes only rewrite the prompt, and Caps Lock alone leaves the plain
// prompt; nothing is stored and recording goes on.
TEST_F(KeyCaptureTest, ModifiersAloneOnlyChangeWhatIsShown) {
  capture.begin();
  EXPECT_EQ(capture.text(stored), "Press shortcut\u2026");
  capture.modifiersChanged(kCommand | kShift | kCapsLock);
  EXPECT_EQ(capture.text(stored), "Ctrl+Shift+\u2026");
  capture.modifiersChanged(kControl | kShift);
  EXPECT_EQ(capture.text(stored), "Shift+Super+\u2026");
  capture.modifiersChanged(kCapsLock);
  EXPECT_EQ(capture.text(stored), "Press shortcut\u2026");
  EXPECT_EQ(captures, 0);
  EXPECT_TRUE(capture.isRecording());
}

// After end, a key press is ignored, the field shows the stored shortcut again, and later modifier
// changes are not kept as pending.
TEST_F(KeyCaptureTest, EndingWithoutAKeyKeepsTheShortcutAndLowersTheFlag) {
  capture.begin();
  capture.end();
  EXPECT_FALSE(isCapturingShortcut);
  EXPECT_EQ(stored, (CueWrightShortcut{49, 0}));
  EXPECT_EQ(capture.keyDown(35, 0), KeyCapture::KeyResult::ignored);
  EXPECT_EQ(captures, 0);
  EXPECT_EQ(capture.text(stored), "Space");
  capture.modifiersChanged(kShift);
  EXPECT_EQ(capture.pendingModifiers(), 0u);
}

TEST_F(KeyCaptureTest, MovingFromOneFieldToAnotherLeavesTheFlagRaised) {
  KeyCapture other([](CueWrightShortcut) {});
  capture.begin();
  // Because end runs before the other field's begin, the second field's begin raises the flag
  // again.
  capture.end();  // the first resigns before the second takes the focus
  other.begin();
  EXPECT_TRUE(isCapturingShortcut);
  other.end();
  EXPECT_FALSE(isCapturingShortcut);
}

// Destroying a field that is still capturing lowers the flag, just as end does.
TEST_F(KeyCaptureTest, AFieldThatGoesAwayWhileCapturingLowersTheFlag) {
  {
    KeyCapture gone([](CueWrightShortcut) {});
    gone.begin();
    ASSERT_TRUE(isCapturingShortcut);
  }
  EXPECT_FALSE(isCapturingShortcut);
}

// After a key is captured, its auto-repeat presses are swallowed but another key's are not. An
// auto-repeat release keeps the guard and a real release ends it, and after a new capture a real
// press ends it as well.
TEST_F(KeyCaptureTest, AutoRepeatOfTheCapturedKeyIsSwallowedUntilItsRelease) {
  capture.begin();
  capture.keyDown(35, kShift | kCommand);
  EXPECT_TRUE(capture.swallowsPress(35, true));
  EXPECT_TRUE(capture.swallowsPress(35, true));
  EXPECT_FALSE(capture.swallowsPress(14, true)) << "another key's repeat";
  capture.keyReleased(35, true);
  EXPECT_TRUE(capture.guardsRepeat()) << "an auto-repeat release";
  capture.keyReleased(35, false);
  EXPECT_FALSE(capture.swallowsPress(35, true));

  capture.begin();
  capture.keyDown(35, 0);
  EXPECT_FALSE(capture.swallowsPress(35, false)) << "a real press ends the guard";
  EXPECT_FALSE(capture.swallowsPress(35, true));
}

// Several modifier keys map to the same control bit, and any key that is not a modifier maps to 0.
TEST(KeyCaptureModifiers, ModifierKeysMapToStoredBits) {
  struct Case {
    int qtKey;
    std::uint64_t bit;
  } cases[] = {{0x01000020, kShift},   {0x01000021, kCommand}, {0x01000022, kControl}, {0x01000053, kControl},
               {0x01000054, kControl}, {0x01000023, CueWrightShortcut::kOption}, {0x01000024, 0}, {'P', 0}};
  for (const Case& c : cases) EXPECT_EQ(modifierBitOfKey(c.qtKey), c.bit) << std::hex << c.qtKey;
  // modifiersAfterKey sets the key's bit on press and clears it on release; for example, shift
  // plus command followed by a shift release leaves command.
  EXPECT_EQ(modifiersAfterKey(0, 0x01000020, true), kShift);
  EXPECT_EQ(modifiersAfterKey(kShift | kCommand, 0x01000020, false), kCommand);
  // The stored form of a Qt event: Ctrl is Command, Super is Control.
  EXPECT_EQ(shortcutModifiers(kQtShiftModifier | kQtControlModifier), 0x120000u);
}

}  // namespace
}  // namespace cw::test
