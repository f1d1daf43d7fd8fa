#include <map>

#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

// The whole table, every code from 0 to 65535: the named keys, and "Key " with the code for
// the rest.
TEST(CueWrightShortcut, KeyNames) {
  const std::map<std::uint16_t, std::string> named = {
      {0, "A"},         {1, "S"},         {2, "D"},         {3, "F"},         {4, "H"},   {5, "G"},
      {6, "Z"},         {7, "X"},         {8, "C"},         {9, "V"},         {11, "B"},  {12, "Q"},
      {13, "W"},        {14, "E"},        {15, "R"},        {16, "Y"},        {17, "T"},  {18, "1"},
      {19, "2"},        {20, "3"},        {21, "4"},        {22, "6"},        {23, "5"},  {25, "9"},
      {26, "7"},        {28, "8"},        {29, "0"},        {31, "O"},        {32, "U"},  {34, "I"},
      {35, "P"},        {36, "\u21B5"},   {37, "L"},        {38, "J"},        {40, "K"},  {45, "N"},
      {46, "M"},        {48, "Tab"},      {49, "Space"},    {51, "\u232B"},   {53, "\u238B"},
      {96, "F5"},       {97, "F6"},       {98, "F7"},       {99, "F3"},       {100, "F8"}, {101, "F9"},
      {103, "F11"},     {109, "F10"},     {111, "F12"},     {117, "\u2326"},  {118, "F4"}, {120, "F2"},
      {122, "F1"},      {123, "\u2190"},  {124, "\u2192"},  {125, "\u2193"},  {126, "\u2191"},
  };
  ASSERT_EQ(named.size(), 58u);
  for (std::uint32_t code = 0; code <= 65535; ++code) {
    const auto c = static_cast<std::uint16_t>(code);
    const auto it = named.find(c);
    const std::string expected = it != named.end() ? it->second : "Key " + std::to_string(code);
    ASSERT_EQ(CueWrightShortcut::keyName(c), expected) << code;
  }
  EXPECT_EQ(CueWrightShortcut::keyName(10), "Key 10");
  EXPECT_EQ(CueWrightShortcut::keyName(127), "Key 127");
  EXPECT_EQ(CueWrightShortcut::keyName(65535), "Key 65535");
}

TEST(CueWrightShortcut, ModifierSymbolsTable) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0x40000, "\u2303"},                         // control
      {0x80000, "\u2325"},                         // option
      {0x20000, "\u21E7"},                         // shift
      {0x100000, "\u2318"},                        // command
      {0x140000, "\u2303\u2318"},                  // control + command
      {0xA0000, "\u2325\u21E7"},                   // option + shift
      {0xE0000, "\u2303\u2325\u21E7"},             // all but command
      {0x1E0000 | 0x10000 | 0x1, "\u2303\u2325\u21E7\u2318"},  // other bits are ignored
      {0x800000 | 0x10000, ""},
  };
  for (const auto& [mods, symbols] : cases) EXPECT_EQ(CueWrightShortcut::modifierSymbols(mods), symbols) << mods;
}

TEST(CueWrightShortcut, ModifierSymbols) {
  EXPECT_EQ(CueWrightShortcut::modifierSymbols(0x1E0000), "\u2303\u2325\u21E7\u2318");
  EXPECT_EQ(CueWrightShortcut::modifierSymbols(0x120000), "\u21E7\u2318");
  EXPECT_EQ(CueWrightShortcut::modifierSymbols(0x10000), "") << "caps lock is not a modifier here";
  EXPECT_EQ(CueWrightShortcut::modifierSymbols(0), "");
  EXPECT_EQ(defaultShortcut(CueAction::virtualCamera).displayText(), "\u21E7\u2318V");
  EXPECT_EQ(defaultShortcut(CueAction::loadSlot5).displayText(), "5");
  EXPECT_FALSE((CueWrightShortcut{0, 0}).isSet()) << "key code 0 is no shortcut";
}

TEST(CueWrightShortcut, DefaultsAndActionNames) {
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
    EXPECT_EQ(actionFromName(name), action);
    EXPECT_EQ(defaultShortcut(action), (CueWrightShortcut{code, mods}));
  }
  EXPECT_EQ(actionFromName("togglePlay"), std::nullopt);
}

using Midi = ModelFixture;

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
  for (CueAction a : kShortcutOrder)
    tokens.push_back(m->shortcut(a).changes().sink([&order, a](const auto&) { order.emplace_back(actionName(a)); }));
  m->resetShortcuts();
  EXPECT_EQ(order, (std::vector<std::string>{"playPause", "restart", "virtualCamera", "record", "loadSlot1",
                                             "loadSlot2", "loadSlot3", "loadSlot4", "loadSlot5", "reverse",
                                             "forward"}));
  for (CueAction a : kShortcutOrder) {
    std::string key = "cw.shortcut." + std::string(actionName(a));
    EXPECT_EQ(prefs->integerValue(key), defaultShortcut(a).keyCode);
    EXPECT_EQ(prefs->integerValue(key + ".mods"), static_cast<std::int64_t>(defaultShortcut(a).modifiers));
    EXPECT_EQ(prefs->integerValue("cw.midi." + std::string(actionName(a))), -1);
  }
  EXPECT_EQ(make()->shortcutRecord()(), defaultShortcut(CueAction::record));
}

}  // namespace
}  // namespace cw::test
