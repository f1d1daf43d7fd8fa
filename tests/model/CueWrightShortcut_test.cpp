/*
 * Pins down the shortcut model. keyName and modifierNames turn stored key codes and modifier bits
 * into text, and displayText joins them. Each CueAction has a name, a reverse lookup by name and a
 * default shortcut. Through the fixture's model, MIDI notes resolve to actions, and resetShortcuts
 * rewrites every shortcut and MIDI entry to its default, in kShortcutOrder.
 */
#include <map>

#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

// The whole table, every code from 0 to 65535: the named keys, and "Key " with the code for
// the rest. Names are those a Linux desktop gives the key at that position of a PC keyboard.
TEST(CueWrightShortcut, KeyNames) {
  const std::map<std::uint16_t, std::string> named = {
      {0, "A"},         {1, "S"},         {2, "D"},         {3, "F"},         {4, "H"},   {5, "G"},
      {6, "Z"},         {7, "X"},         {8, "C"},         {9, "V"},         {10, "<>"}, {11, "B"},
      {12, "Q"},        {13, "W"},        {14, "E"},        {15, "R"},        {16, "Y"},  {17, "T"},
      {18, "1"},        {19, "2"},        {20, "3"},        {21, "4"},        {22, "6"},  {23, "5"},
      {24, "="},        {25, "9"},        {26, "7"},        {27, "-"},        {28, "8"},  {29, "0"},
      {30, "]"},        {31, "O"},        {32, "U"},        {33, "["},        {34, "I"},  {35, "P"},
      {36, "Return"},   {37, "L"},        {38, "J"},        {39, "'"},        {40, "K"},  {41, ";"},
      {42, "\\"},       {43, ","},        {44, "/"},        {45, "N"},        {46, "M"},  {47, "."},
      {48, "Tab"},      {49, "Space"},    {50, "`"},        {51, "Backspace"}, {53, "Esc"},
      {64, "F17"},      {79, "F18"},      {80, "F19"},      {90, "F20"},
      {96, "F5"},       {97, "F6"},       {98, "F7"},       {99, "F3"},       {100, "F8"}, {101, "F9"},
      {103, "F11"},     {105, "F13"},     {106, "F16"},     {107, "F14"},     {109, "F10"}, {111, "F12"},
      {113, "F15"},     {114, "Insert"},  {115, "Home"},    {116, "Page Up"}, {117, "Delete"}, {118, "F4"},
      {119, "End"},     {120, "F2"},      {121, "Page Down"}, {122, "F1"},    {123, "Left"}, {124, "Right"},
      {125, "Down"},    {126, "Up"},
  };
  // There are 83 named codes. Any code not listed must come back as "Key " plus its decimal
  // number; for example, 52 gives "Key 52".
  ASSERT_EQ(named.size(), 83u);
  // The counter is 32-bit so the loop can pass 65535 and stop. A 16-bit counter would wrap back to
  // 0 and never end.
  for (std::uint32_t code = 0; code <= 65535; ++code) {
    const auto c = static_cast<std::uint16_t>(code);
    const auto it = named.find(c);
    const std::string expected = it != named.end() ? it->second : "Key " + std::to_string(code);
    ASSERT_EQ(CueWrightShortcut::keyName(c), expected) << code;
  }
  EXPECT_EQ(CueWrightShortcut::keyName(127), "Key 127");
  EXPECT_EQ(CueWrightShortcut::keyName(65535), "Key 65535");
}

// The stored bits keep their macOS meaning; the names are the keys a Linux user presses.
TEST(CueWrightShortcut, ModifierNamesTable) {
  // Each modifier is a single bit: 0x100000, 0x80000, 0x40000 and 0x20000. Names always come out
  // in the fixed order Ctrl, Alt, Shift, Super, not in bit order; for example, 0x1E0000 holds all
  // four bits and reads "Ctrl+Alt+Shift+Super".
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0x100000, "Ctrl"},                              // command
      {0x40000, "Super"},                              // control
      {0x80000, "Alt"},                                // option
      {0x20000, "Shift"},                              // shift
      {0x120000, "Ctrl+Shift"},
      {0x140000, "Ctrl+Super"},
      {0xA0000, "Alt+Shift"},
      {0x1E0000 | 0x10000 | 0x1, "Ctrl+Alt+Shift+Super"},  // other bits are ignored
      {0x10000, ""},                                   // caps lock is not a modifier here
      {0x800000 | 0x10000, ""},
      {0, ""},
  };
  for (const auto& [mods, names] : cases) EXPECT_EQ(CueWrightShortcut::modifierNames(mods), names) << mods;
}

TEST(CueWrightShortcut, DisplayTextJoinsModifiersAndKeyWithPlus) {
  // displayText is the modifier names followed by the key name, joined with "+". A shortcut with
  // no modifiers is just the key name, as "5" for loadSlot5 with code 23.
  EXPECT_EQ(defaultShortcut(CueAction::record).displayText(), "Ctrl+Shift+R");
  EXPECT_EQ(defaultShortcut(CueAction::virtualCamera).displayText(), "Ctrl+Shift+V");
  EXPECT_EQ(defaultShortcut(CueAction::loadSlot5).displayText(), "5");
  EXPECT_EQ(defaultShortcut(CueAction::reverse).displayText(), "Left");
  EXPECT_EQ((CueWrightShortcut{116, 0x80000}).displayText(), "Alt+Page Up");
  EXPECT_EQ((CueWrightShortcut{24, 0x140000}).displayText(), "Ctrl+Super+=");
  // isSet treats code 0 with no modifiers as empty, even though keyName(0) is "A".
  EXPECT_FALSE((CueWrightShortcut{0, 0}).isSet()) << "key code 0 is no shortcut";
}

TEST(CueWrightShortcut, DefaultsAndActionNames) {
  // Each row gives an action, its stored name, and its default key code and modifiers. record and
  // restart share key 15 and differ only by the 0x120000 Ctrl+Shift bits.
  const std::vector<std::tuple<CueAction, const char*, std::uint16_t, std::uint64_t>> cases = {
      {CueAction::playPause, "playPause", 49, 0},        {CueAction::restart, "restart", 15, 0},
      {CueAction::loadSlot1, "loadSlot1", 18, 0},        {CueAction::loadSlot2, "loadSlot2", 19, 0},
      {CueAction::loadSlot3, "loadSlot3", 20, 0},        {CueAction::loadSlot4, "loadSlot4", 21, 0},
      {CueAction::loadSlot5, "loadSlot5", 23, 0},        {CueAction::reverse, "reverse", 123, 0},
      {CueAction::forward, "forward", 124, 0},           {CueAction::virtualCamera, "virtualCamera", 9, 0x120000},
      {CueAction::record, "record", 15, 0x120000},
  };
  for (const auto& [action, name, code, mods] : cases) {
    EXPECT_EQ(actionName(action), name);
    // actionName and actionFromName must round-trip for every action.
    EXPECT_EQ(actionFromName(name), action);
    EXPECT_EQ(defaultShortcut(action), (CueWrightShortcut{code, mods}));
  }
  // An unknown name gives nullopt rather than falling back to some action.
  EXPECT_EQ(actionFromName("togglePlay"), std::nullopt);
}

using Midi = ModelFixture;

// When two actions hold the same note, midiAction returns the action that comes first in
// declaration order, not the one bound last, so record wins note 60 over loadSlot1.
TEST_F(Midi, FirstBindingInDeclarationOrderWins) {
  auto m = make();
  m->setMidiBinding(CueAction::loadSlot1, 60);
  m->setMidiBinding(CueAction::record, 60);
  m->setMidiBinding(CueAction::forward, 61);
  EXPECT_EQ(m->midiAction(60), CueAction::record);
  EXPECT_EQ(m->midiAction(61), CueAction::forward);
  EXPECT_EQ(m->midiAction(62), std::nullopt);
  EXPECT_EQ(m->midiAction(255), std::nullopt) << "unbound fields hold -1 and never match";
}

TEST_F(Midi, ResetShortcutsWritesEveryEntry) {
  auto m = make();
  m->setShortcut(CueAction::record, {1, 0});
  m->setMidiBinding(CueAction::restart, 40);
  std::vector<std::string> order;
  std::vector<Cancellable> tokens;
  // Each action gets a subscriber that logs its name whenever its shortcut publishes a change. The
  // tokens are held in the vector for the rest of the test.
  for (CueAction a : kShortcutOrder)
    tokens.push_back(m->shortcut(a).changes().sink([&order, a](const auto&) { order.emplace_back(actionName(a)); }));
  m->resetShortcuts();
  // Every action reports once, in kShortcutOrder, including playPause, which was never changed. So
  // the reset writes every entry, not only the ones that differ from their defaults.
  EXPECT_EQ(order, (std::vector<std::string>{"playPause", "restart", "virtualCamera", "record", "loadSlot1",
                                             "loadSlot2", "loadSlot3", "loadSlot4", "loadSlot5", "reverse",
                                             "forward"}));
  for (CueAction a : kShortcutOrder) {
    std::string key = "cw.shortcut." + std::string(actionName(a));
    // Keys are "cw.shortcut." plus the action name, with ".mods" added for the modifier bits; the
    // MIDI note is stored under "cw.midi." plus the name, with -1 for no binding.
    EXPECT_EQ(prefs->integerValue(key), defaultShortcut(a).keyCode);
    EXPECT_EQ(prefs->integerValue(key + ".mods"), static_cast<std::int64_t>(defaultShortcut(a).modifiers));
    EXPECT_EQ(prefs->integerValue("cw.midi." + std::string(actionName(a))), -1);
  }
  // A fresh model over the same preferences reads record's default back, so the reset reached
  // storage and not only the live value.
  EXPECT_EQ(make()->shortcutRecord()(), defaultShortcut(CueAction::record));
}

}  // namespace
}  // namespace cw::test
