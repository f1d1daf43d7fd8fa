#include "platform/foundation/KeyCodes.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace cw::test {
namespace {

struct KeyCase {
  const char* name;
  std::uint32_t evdev;
  int qtKey;  // the unshifted Qt::Key of the key on a US layout
  std::uint16_t code;
};

// Every key of the table, with its position, its Qt key and the stored code.
const KeyCase kKeys[] = {
    {"A", KEY_A, 'A', 0},           {"S", KEY_S, 'S', 1},
    {"D", KEY_D, 'D', 2},           {"F", KEY_F, 'F', 3},
    {"H", KEY_H, 'H', 4},           {"G", KEY_G, 'G', 5},
    {"Z", KEY_Z, 'Z', 6},           {"X", KEY_X, 'X', 7},
    {"C", KEY_C, 'C', 8},           {"V", KEY_V, 'V', 9},
    {"B", KEY_B, 'B', 11},          {"Q", KEY_Q, 'Q', 12},
    {"W", KEY_W, 'W', 13},          {"E", KEY_E, 'E', 14},
    {"R", KEY_R, 'R', 15},          {"Y", KEY_Y, 'Y', 16},
    {"T", KEY_T, 'T', 17},          {"1", KEY_1, '1', 18},
    {"2", KEY_2, '2', 19},          {"3", KEY_3, '3', 20},
    {"4", KEY_4, '4', 21},          {"6", KEY_6, '6', 22},
    {"5", KEY_5, '5', 23},          {"=", KEY_EQUAL, '=', 24},
    {"9", KEY_9, '9', 25},          {"7", KEY_7, '7', 26},
    {"-", KEY_MINUS, '-', 27},      {"8", KEY_8, '8', 28},
    {"0", KEY_0, '0', 29},          {"]", KEY_RIGHTBRACE, ']', 30},
    {"O", KEY_O, 'O', 31},          {"U", KEY_U, 'U', 32},
    {"[", KEY_LEFTBRACE, '[', 33},  {"I", KEY_I, 'I', 34},
    {"P", KEY_P, 'P', 35},          {"Return", KEY_ENTER, 0x01000004, 36},
    {"L", KEY_L, 'L', 37},          {"J", KEY_J, 'J', 38},
    {"'", KEY_APOSTROPHE, '\'', 39}, {"K", KEY_K, 'K', 40},
    {";", KEY_SEMICOLON, ';', 41},  {"\\", KEY_BACKSLASH, '\\', 42},
    {",", KEY_COMMA, ',', 43},      {"/", KEY_SLASH, '/', 44},
    {"N", KEY_N, 'N', 45},          {"M", KEY_M, 'M', 46},
    {".", KEY_DOT, '.', 47},        {"Tab", KEY_TAB, 0x01000001, 48},
    {"Space", KEY_SPACE, ' ', 49},  {"`", KEY_GRAVE, '`', 50},
    {"Backspace", KEY_BACKSPACE, 0x01000003, 51},
    {"Escape", KEY_ESC, 0x01000000, 53},
    {"F5", KEY_F5, 0x01000034, 96}, {"F6", KEY_F6, 0x01000035, 97},
    {"F7", KEY_F7, 0x01000036, 98}, {"F3", KEY_F3, 0x01000032, 99},
    {"F8", KEY_F8, 0x01000037, 100}, {"F9", KEY_F9, 0x01000038, 101},
    {"F11", KEY_F11, 0x0100003A, 103}, {"F10", KEY_F10, 0x01000039, 109},
    {"F12", KEY_F12, 0x0100003B, 111}, {"Forward delete", KEY_DELETE, 0x01000007, 117},
    {"F4", KEY_F4, 0x01000033, 118}, {"F2", KEY_F2, 0x01000031, 120},
    {"F1", KEY_F1, 0x01000030, 122}, {"Left", KEY_LEFT, 0x01000012, 123},
    {"Right", KEY_RIGHT, 0x01000014, 124}, {"Down", KEY_DOWN, 0x01000015, 125},
    {"Up", KEY_UP, 0x01000013, 126},
    // Written out from the Mac column of Chromium's ui/events/keycodes/dom/dom_code_data.inc
    // (USB usage -> Mac virtual key code), whose names are the kVK_ constants of Carbon's
    // HIToolbox/Events.h: kVK_Help 0x72 (the PC Insert key), kVK_Home 0x73, kVK_PageUp 0x74,
    // kVK_End 0x77, kVK_PageDown 0x79, kVK_F13 0x69, kVK_F14 0x6B, kVK_F15 0x71, kVK_F16 0x6A,
    // kVK_F17 0x40, kVK_F18 0x4F, kVK_F19 0x50, kVK_F20 0x5A.
    {"Insert", KEY_INSERT, 0x01000006, 0x72}, {"Home", KEY_HOME, 0x01000010, 0x73},
    {"Page Up", KEY_PAGEUP, 0x01000016, 0x74}, {"End", KEY_END, 0x01000011, 0x77},
    {"Page Down", KEY_PAGEDOWN, 0x01000017, 0x79},
    {"F13", KEY_F13, 0x0100003C, 0x69}, {"F14", KEY_F14, 0x0100003D, 0x6B},
    {"F15", KEY_F15, 0x0100003E, 0x71}, {"F16", KEY_F16, 0x0100003F, 0x6A},
    {"F17", KEY_F17, 0x01000040, 0x40}, {"F18", KEY_F18, 0x01000041, 0x4F},
    {"F19", KEY_F19, 0x01000042, 0x50}, {"F20", KEY_F20, 0x01000043, 0x5A},
};

// The ISO key beside Left Shift (USB usage 0x64, "IntlBackslash"): kVK_ISO_Section 0x0A in the
// same source. Its symbol depends on the layout ("<" on German, "\\" on British), so only its
// position finds it.
constexpr std::uint16_t kIsoSectionCode = 0x0A;

TEST(KeyCodes, EveryKeyByPositionBySymbolAndThroughX11) {
  std::set<std::uint32_t> positions;
  std::map<std::uint16_t, std::string> codes;
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(keyCodeForEvdev(k.evdev), k.code);
    EXPECT_EQ(keyCodeForX11Keycode(k.evdev + 8), k.code);
    EXPECT_EQ(keyCodeForQtKey(k.qtKey), k.code);
    EXPECT_EQ(translateKey(k.evdev + 8, 0), k.code);
    EXPECT_EQ(translateKey(0, k.qtKey), k.code);
    EXPECT_TRUE(positions.insert(k.evdev).second) << "position listed twice";
    EXPECT_TRUE(codes.emplace(k.code, k.name).second) << "code also given to " << codes[k.code];
  }
  // Letters, digits, twenty function keys, the named keys and the navigation block.
  EXPECT_EQ(positions.size(), 26u + 10u + 20u + 11u + 10u + 5u);
}

TEST(KeyCodes, TheIsoKeyBesideLeftShiftByItsPosition) {
  EXPECT_EQ(keyCodeForEvdev(KEY_102ND), kIsoSectionCode);
  EXPECT_EQ(translateKey(KEY_102ND + kX11KeycodeOffset, '<'), kIsoSectionCode) << "German layout";
  EXPECT_EQ(translateKey(KEY_102ND + kX11KeycodeOffset, '\\'), kIsoSectionCode) << "British layout";
}

TEST(KeyCodes, TheDefaultShortcutKeys) {
  const struct {
    std::uint32_t evdev;
    std::uint16_t code;
  } defaults[] = {{KEY_SPACE, 49}, {KEY_R, 15}, {KEY_1, 18}, {KEY_2, 19}, {KEY_3, 20},
                  {KEY_4, 21},     {KEY_5, 23}, {KEY_LEFT, 123}, {KEY_RIGHT, 124}, {KEY_V, 9}};
  for (const auto& d : defaults) EXPECT_EQ(translateKey(d.evdev + kX11KeycodeOffset, 0), d.code) << d.evdev;
}

TEST(KeyCodes, ThePositionDecidesNotTheLayoutsSymbol) {
  // On AZERTY the key where QWERTY has Q reports Qt's A; its position still gives Q's code.
  EXPECT_EQ(translateKey(KEY_Q + 8, 'A'), std::optional<std::uint16_t>(12));
  // A German layout's Z sits on the QWERTY Y position.
  EXPECT_EQ(translateKey(KEY_Y + 8, 'Z'), std::optional<std::uint16_t>(16));
}

TEST(KeyCodes, KeysOutsideTheTableHaveNoCode) {
  const std::uint32_t evdev[] = {0, KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_LEFTALT, KEY_LEFTMETA, KEY_CAPSLOCK,
                                 KEY_KP5, KEY_KPENTER, KEY_F21, KEY_F24, KEY_MUTE, KEY_SYSRQ, 0xFFFFFFFF};
  for (std::uint32_t e : evdev) EXPECT_EQ(keyCodeForEvdev(e), std::nullopt) << e;
  // X11 keycodes below 8 do not exist; a known scan code never falls back to the symbol.
  for (std::uint32_t x : {1u, 7u}) EXPECT_EQ(keyCodeForX11Keycode(x), std::nullopt) << x;
  EXPECT_EQ(translateKey(KEY_KP5 + 8, '5'), std::nullopt);
  const int qt[] = {-1, 0, 'a', 0x01000005 /* keypad Enter */, 0x01000020 /* Shift */, 0x01000044 /* F21 */,
                    0x7F, 0xE9 /* e acute */, 0x01000009 /* Print */};
  for (int k : qt) EXPECT_EQ(keyCodeForQtKey(k), std::nullopt) << k;
}

TEST(KeyCodes, ShiftedSymbolsAndBacktabFallBackToTheirKey) {
  const struct {
    int qtKey;
    std::uint16_t code;
  } cases[] = {{'!', 18}, {'@', 19}, {'#', 20}, {'$', 21}, {'%', 23}, {'^', 22}, {'&', 26},
               {'*', 28}, {'(', 25}, {')', 29}, {'_', 27}, {'+', 24}, {'{', 33}, {'}', 30},
               {'|', 42}, {':', 41}, {'"', 39}, {'<', 43}, {'>', 47}, {'?', 44}, {'~', 50},
               {0x01000002 /* Backtab */, 48}};
  for (const auto& c : cases) EXPECT_EQ(keyCodeForQtKey(c.qtKey), c.code) << c.qtKey;
}

TEST(KeyCodes, ModifierMapping) {
  const struct {
    const char* name;
    std::uint32_t qt;
    std::uint32_t stored;
  } cases[] = {
      {"none", 0, 0},
      {"Ctrl is command", kQtControlModifier, kShortcutCommand},
      {"Super is control", kQtMetaModifier, kShortcutControl},
      {"Alt is option", kQtAltModifier, kShortcutOption},
      {"Shift is shift", kQtShiftModifier, kShortcutShift},
      {"Shift+Ctrl", kQtShiftModifier | kQtControlModifier, 0x120000},
      {"all four", kQtShiftModifier | kQtControlModifier | kQtAltModifier | kQtMetaModifier, kShortcutModifierMask},
      {"keypad and group switch dropped", 0x20000000 | 0x40000000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(shortcutModifiers(c.qt), c.stored) << c.name;
}

}  // namespace
}  // namespace cw::test
