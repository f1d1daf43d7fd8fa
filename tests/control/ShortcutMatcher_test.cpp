/*
 * Tests for matching key presses to cue actions: matchShortcut scans a ShortcutTable,
 * shortcutMatches compares one shortcut with one press, and shortcutTable reads the table out of a
 * model. A press matches when the key codes are equal, the code is not 0, and the four modifier
 * bits agree, with other flag bits ignored on both sides. When several actions share a shortcut,
 * the one earliest in kShortcutOrder wins, and clearing it hands the press to the next.
 */
#include "app/control/ShortcutMatcher.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

constexpr std::uint64_t kShift = CueWrightShortcut::kShift;
constexpr std::uint64_t kControl = CueWrightShortcut::kControl;
constexpr std::uint64_t kOption = CueWrightShortcut::kOption;
constexpr std::uint64_t kCommand = CueWrightShortcut::kCommand;
// Flags a key event carries besides the four modifiers.
constexpr std::uint64_t kNumericPad = 0x200000;
constexpr std::uint64_t kFunction = 0x800000;

// Fills every slot from the default of its action, so the tests run against the shipped bindings.
ShortcutTable defaults() {
  ShortcutTable t;
  for (CueAction a : kShortcutOrder) t[indexOf(a)] = defaultShortcut(a);
  return t;
}

// Turns results into names so a failed expectation prints readable action names.
std::string nameOf(std::optional<CueAction> a) { return a ? std::string(actionName(*a)) : "none"; }

TEST(ShortcutMatcher, DefaultShortcuts) {
  struct Case {
    KeyPress press;
    std::optional<CueAction> expected;
    const char* what;
  };
  // Caps lock and other flags outside the four modifiers never change the result, while one
  // modifier too many or too few always does.
  const Case cases[] = {
      {{49, 0}, CueAction::playPause, "Space"},
      {{15, 0}, CueAction::restart, "R"},
      {{15, kCapsLock}, CueAction::restart, "R with caps lock"},
      {{15, kShift | kCommand}, CueAction::record, "Shift+Command+R is record, not restart"},
      {{15, kShift | kCommand | kCapsLock}, CueAction::record, "Shift+Command+R with caps lock"},
      {{15, kShift}, std::nullopt, "Shift+R: a modifier too many for restart, too few for record"},
      {{15, kCommand}, std::nullopt, "Command+R"},
      {{15, kShift | kCommand | kOption}, std::nullopt, "Option added to record"},
      {{15, kShift | kControl}, std::nullopt, "Control in place of Command"},
      {{9, kShift | kCommand}, CueAction::virtualCamera, "Shift+Command+V"},
      {{9, 0}, std::nullopt, "V alone"},
      {{18, 0}, CueAction::loadSlot1, "1"},
      {{19, 0}, CueAction::loadSlot2, "2"},
      {{20, 0}, CueAction::loadSlot3, "3"},
      {{21, 0}, CueAction::loadSlot4, "4"},
      {{23, 0}, CueAction::loadSlot5, "5 (key code 23)"},
      {{22, 0}, std::nullopt, "6 (key code 22)"},
      {{18, kShift}, std::nullopt, "Shift+1"},
      {{123, 0}, CueAction::reverse, "left arrow"},
      {{124, 0}, CueAction::forward, "right arrow"},
      {{123, kFunction | kNumericPad}, CueAction::reverse, "arrow keys carry the function and keypad bits"},
      {{125, 0}, std::nullopt, "down arrow is unbound"},
      {{0, 0}, std::nullopt, "A (key code 0)"},
  };
  const ShortcutTable table = defaults();
  for (const Case& c : cases) {
    EXPECT_EQ(nameOf(matchShortcut(table, c.press)), nameOf(c.expected)) << c.what;
  }
}

TEST(ShortcutMatcher, ModifiersAgreeOnlyInTheFourModifierBits) {
  struct Case {
    CueWrightShortcut shortcut;
    KeyPress press;
    bool matches;
  };
  // The comparison masks both the stored modifiers and the press's flags before comparing.
  const Case cases[] = {
      {{35, kShift | kCommand}, {35, kShift | kCommand}, true},
      {{35, kShift | kCommand}, {35, kCommand | kShift | kCapsLock | kFunction | kNumericPad}, true},
      // A stored value with bits outside the mask (a hand-edited preference) still matches.
      {{35, kShift | kCommand | kCapsLock}, {35, kShift | kCommand}, true},
      {{35, kControl | kOption | kShift | kCommand}, {35, kControl | kOption | kShift | kCommand}, true},
      {{35, kControl | kOption | kShift | kCommand}, {35, kControl | kOption | kShift}, false},
      {{35, 0}, {35, kOption}, false},
      {{35, kOption}, {35, 0}, false},
      {{35, 0}, {34, 0}, false},
      // Key code 0 is no shortcut, whatever the press.
      {{0, 0}, {0, 0}, false},
      {{0, kCommand}, {0, kCommand}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcutMatches(c.shortcut, c.press), c.matches)
        << "shortcut " << c.shortcut.keyCode << "/" << std::hex << c.shortcut.modifiers << " press "
        << std::dec << c.press.keyCode << "/" << std::hex << c.press.modifierFlags;
  }
}

TEST(ShortcutMatcher, EqualShortcutsResolveInTheShortcutOrder) {
  // Give the actions from position i onwards the same key; the one at i must win.
  const CueWrightShortcut shared{40, kControl};
  for (std::size_t i = 0; i < kShortcutOrder.size(); ++i) {
    ShortcutTable table;
    for (std::size_t j = 0; j < kShortcutOrder.size(); ++j) {
      table[indexOf(kShortcutOrder[j])] =
          j >= i ? shared : CueWrightShortcut{static_cast<std::uint16_t>(100 + j), 0};
    }
    EXPECT_EQ(nameOf(matchShortcut(table, {40, kControl})), nameOf(kShortcutOrder[i])) << "from position " << i;
  }
}

TEST(ShortcutMatcher, DuplicatesAmongTheDefaults) {
  ShortcutTable table = defaults();
  // Record moved onto virtual camera's key: virtual camera comes first in the order.
  table[indexOf(CueAction::record)] = defaultShortcut(CueAction::virtualCamera);
  EXPECT_EQ(nameOf(matchShortcut(table, {9, kShift | kCommand})), "virtualCamera");
  // Restart moved onto Space: play/pause keeps it.
  table[indexOf(CueAction::restart)] = {49, 0};
  EXPECT_EQ(nameOf(matchShortcut(table, {49, 0})), "playPause");
  // Once play/pause is cleared, the press goes to restart.
  table[indexOf(CueAction::playPause)] = {};
  EXPECT_EQ(nameOf(matchShortcut(table, {49, 0})), "restart");
}

TEST(ShortcutMatcher, ClearedShortcutsNeverMatch) {
  // Value-initialized, so every slot has key code 0 and can never match.
  ShortcutTable table{};  // all cleared
  for (std::uint16_t code : {0, 15, 49, 123})
    for (std::uint64_t mods : {std::uint64_t{0}, kShift | kCommand})
      EXPECT_FALSE(matchShortcut(table, {code, mods}).has_value()) << code << "/" << mods;
}

class ShortcutTableOfModel : public ModelFixture {};

TEST_F(ShortcutTableOfModel, FollowsTheModelsShortcuts) {
  auto model = make();
  // An unchanged model gives exactly the default table.
  EXPECT_EQ(shortcutTable(*model), defaults());
  model->setShortcut(CueAction::restart, {35, kOption});
  model->setShortcut(CueAction::playPause, {});
  ShortcutTable table = shortcutTable(*model);
  EXPECT_EQ(table[indexOf(CueAction::restart)], (CueWrightShortcut{35, kOption}));
  EXPECT_EQ(nameOf(matchShortcut(table, {35, kOption})), "restart");
  // R no longer restarts once restart has moved; Space matches nothing once play/pause is cleared.
  EXPECT_EQ(nameOf(matchShortcut(table, {15, 0})), "none");
  EXPECT_EQ(nameOf(matchShortcut(table, {49, 0})), "none");
}

}  // namespace
}  // namespace cw::test
