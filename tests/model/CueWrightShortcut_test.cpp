#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

TEST(CueWrightShortcut, KeyNames) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {0, "A"},       {9, "V"},         {10, "Key 10"}, {11, "B"},      {17, "T"},     {18, "1"},
      {22, "6"},      {23, "5"},        {25, "9"},      {29, "0"},      {31, "O"},     {36, "\u21B5"},
      {46, "M"},      {48, "Tab"},      {49, "Space"},  {51, "\u232B"}, {53, "\u238B"}, {96, "F5"},
      {101, "F9"},    {103, "F11"},     {109, "F10"},   {111, "F12"},   {117, "\u2326"}, {118, "F4"},
      {122, "F1"},    {123, "\u2190"},  {124, "\u2192"}, {125, "\u2193"}, {126, "\u2191"}, {127, "Key 127"},
      {65535, "Key 65535"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(CueWrightShortcut::keyName(code), name) << code;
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
