/*
 * Tests how each persisted setting of the model is stored and read back. It covers the defaults
 * from an empty store, the exact key and typed value each setter writes, and the type rules for
 * reading stored values. It also checks that every assignment writes, even when the value is
 * unchanged, and that subscribers are notified before the value is stored. Further tests cover the
 * side-padding clamp, the eyeline and fade link, notch detection and panel sizing, shortcuts, MIDI
 * bindings and the raw values of the scroll modes.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

using Settings = ModelFixture;

// With no display, notch detection finds no notch, yet it still records that detection ran; no
// other key is written.
TEST_F(Settings, EmptyPreferencesGiveDefaultsAndWriteOnlyTheDetectionFlag) {
  auto m = make();
  EXPECT_EQ(m->script()(), kDefaultScript);
  EXPECT_EQ(m->speed()(), 20);
  EXPECT_EQ(m->fontSize()(), 15);
  EXPECT_TRUE(m->recentFontNames()().empty());
  EXPECT_EQ(m->fontName()(), "Helvetica Neue");
  EXPECT_EQ(m->lineSpacing()(), 10);
  EXPECT_EQ(m->sidePadding()(), 45);
  EXPECT_EQ(m->topFadeSize()(), 0.62);
  EXPECT_EQ(m->topFadeOpacity()(), 1.0);
  EXPECT_EQ(m->bottomFadeStart()(), 0.4);
  EXPECT_EQ(m->textColor()(), RGBAColor::white());
  EXPECT_EQ(m->opacity()(), 1.0);
  EXPECT_EQ(m->startDelaySeconds()(), 2.0);
  EXPECT_EQ(m->panelColor()(), RGBAColor::black());
  EXPECT_FALSE(m->clickThrough()());
  EXPECT_FALSE(m->hideFromCapture()());
  EXPECT_FALSE(m->eyelineEnabled()());
  EXPECT_EQ(m->eyelineOpacity()(), 0.75);
  EXPECT_EQ(m->eyelineCameraOpacity()(), 1.0);
  EXPECT_TRUE(m->controlPanelsVisible()());
  EXPECT_EQ(m->selectedDisplayID()(), 0u);
  EXPECT_FALSE(m->notchMode()());  // no screen at all
  EXPECT_EQ(m->notchPanelWidth()(), 480);
  EXPECT_EQ(m->notchPanelHeight()(), 150);
  EXPECT_EQ(m->scrollMode()(), ScrollMode::manual);
  EXPECT_EQ(m->vadSensitivity()(), 75);
  EXPECT_EQ(m->vadHoldDuration()(), 0.5);
  EXPECT_EQ(m->speechLookAhead()(), 30);
  EXPECT_EQ(m->speechSmoothing()(), 60);
  EXPECT_EQ(m->scriptSlots()(), (std::vector<std::string>{kDefaultScript, "", "", "", ""}));
  for (CueAction a : kShortcutOrder) {
    EXPECT_EQ(m->shortcut(a)(), defaultShortcut(a));
    EXPECT_EQ(m->midiBinding(a)(), -1);
  }
  // Transient state.
  EXPECT_FALSE(m->isPlaying()());
  EXPECT_FALSE(m->isCountingDown()());
  EXPECT_TRUE(m->atStart()());
  EXPECT_EQ(m->direction()(), 1.0);
  EXPECT_EQ(m->speechTrackingStatus()(), "Idle");
  EXPECT_EQ(m->speechScrollProportion()(), -1.0);
  EXPECT_EQ(m->transitionToken()(), 0);
  EXPECT_EQ(m->scrollResetToken()(), 0);
  EXPECT_FALSE(m->countdownEndDate()().has_value());

  // `keys()` is compared as a sorted list, so the flag must be the only key.
  EXPECT_EQ(prefs->keys(), std::vector<std::string>{"cw.notchAutoDetectApplied"});
  EXPECT_EQ(prefs->boolValue("cw.notchAutoDetectApplied"), true);
}

TEST_F(Settings, DefaultScriptIsSevenLinesWithoutTrailingNewline) {
  std::string s = kDefaultScript;
  // Seven lines need six separators and no newline at the end.
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 6);
  EXPECT_NE(s.back(), '\n');
  EXPECT_EQ(s.substr(0, s.find('\n')), "Welcome to cuewright!");

  const std::vector<std::string> lines{
      "Welcome to cuewright!",
      "",
      "cuewright is a teleprompter that sits right under your camera.",
      "You read your script while looking at the lens.",
      "",
      "Notch and notchless modes. Eyeline camera preview. Full visual controls.",
      "Built-in recording up to 4K. Works on any display.",
  };
  std::string joined;
  // This joins the lines with `"\n"` only between them, matching the no-trailing-newline rule
  // checked above.
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  EXPECT_EQ(s, joined);
}

// Every persisted setting: the setter writes exactly these keys with these stored forms
// (the type is part of the form: 28 is stored as the double 28.0), and a fresh model reads
// the assigned value back.
TEST_F(Settings, EverySettingIsStoredUnderItsKeyInItsFormAndReadBack) {
  using Stored = std::vector<std::pair<std::string, PrefValue>>;
  using Array = PrefValue::Array;
  // `stored` lists every key the setter must write together with its typed value. `readsBack` runs
  // on a second model made from the same store.
  struct Case {
    std::string name;
    std::function<void(TeleprompterModel&)> assign;
    Stored stored;
    std::function<void(const TeleprompterModel&)> readsBack;
  };
  const std::string script = "Line one\n\nLine three";
  std::vector<Case> cases = {
      {"script", [&](auto& m) { m.setScript(script); }, {{"cw.script", script}},
       [&](auto& m) { EXPECT_EQ(m.script()(), script); }},
      {"speed", [](auto& m) { m.setSpeed(33.5); }, {{"cw.speed", 33.5}}, [](auto& m) { EXPECT_EQ(m.speed()(), 33.5); }},
      {"fontSize", [](auto& m) { m.setFontSize(28); }, {{"cw.fontSize", 28.0}},
       [](auto& m) { EXPECT_EQ(m.fontSize()(), 28); }},
      {"fontName", [](auto& m) { m.setFontName("Menlo"); },
       {{"cw.fontName", "Menlo"}, {"cw.recentFonts", Array{"Menlo"}}},
       [](auto& m) {
         EXPECT_EQ(m.fontName()(), "Menlo");
         EXPECT_EQ(m.recentFontNames()(), std::vector<std::string>{"Menlo"});
       }},
      {"lineSpacing", [](auto& m) { m.setLineSpacing(14); }, {{"cw.lineSpacing", 14.0}},
       [](auto& m) { EXPECT_EQ(m.lineSpacing()(), 14); }},
      {"sidePadding", [](auto& m) { m.setSidePadding(60); }, {{"cw.sidePadding", 60.0}},
       [](auto& m) { EXPECT_EQ(m.sidePadding()(), 60); }},
      {"topFadeSize", [](auto& m) { m.setTopFadeSize(0.3); }, {{"cw.topFadeSize", 0.3}},
       [](auto& m) { EXPECT_EQ(m.topFadeSize()(), 0.3); }},
      {"topFadeOpacity", [](auto& m) { m.setTopFadeOpacity(0.5); }, {{"cw.topFadeOpacity", 0.5}},
       [](auto& m) { EXPECT_EQ(m.topFadeOpacity()(), 0.5); }},
      {"bottomFadeStart", [](auto& m) { m.setBottomFadeStart(0.7); }, {{"cw.bottomFadeStart", 0.7}},
       [](auto& m) { EXPECT_EQ(m.bottomFadeStart()(), 0.7); }},
      {"textColor", [](auto& m) { m.setTextColor({1, 0, 0, 1}); }, {{"cw.textColor", Array{1.0, 0.0, 0.0, 1.0}}},
       [](auto& m) { EXPECT_EQ(m.textColor()(), (RGBAColor{1, 0, 0, 1})); }},
      {"opacity", [](auto& m) { m.setOpacity(0.8); }, {{"cw.opacity", 0.8}},
       [](auto& m) { EXPECT_EQ(m.opacity()(), 0.8); }},
      {"startDelaySeconds", [](auto& m) { m.setStartDelaySeconds(3); }, {{"cw.startDelaySeconds", 3.0}},
       [](auto& m) { EXPECT_EQ(m.startDelaySeconds()(), 3); }},
      {"panelColor", [](auto& m) { m.setPanelColor({0.25, 0.5, 0.75, 0.9}); },
       {{"cw.panelColor", Array{0.25, 0.5, 0.75, 0.9}}},
       [](auto& m) { EXPECT_EQ(m.panelColor()(), (RGBAColor{0.25, 0.5, 0.75, 0.9})); }},
      {"clickThrough", [](auto& m) { m.setClickThrough(true); }, {{"cw.clickThrough", true}},
       [](auto& m) { EXPECT_TRUE(m.clickThrough()()); }},
      {"hideFromCapture", [](auto& m) { m.setHideFromCapture(true); }, {{"cw.hideFromCapture", true}},
       [](auto& m) { EXPECT_TRUE(m.hideFromCapture()()); }},
      {"eyelineEnabled", [](auto& m) { m.setEyelineEnabled(true); },
       {{"cw.eyelineEnabled", true}, {"cw.topFadeOpacity", 1.0}},
       [](auto& m) {
         EXPECT_TRUE(m.eyelineEnabled()());
         EXPECT_EQ(m.topFadeOpacity()(), 1.0);
       }},
      {"eyelineOpacity", [](auto& m) { m.setEyelineOpacity(0.5); }, {{"cw.eyelineOpacity", 0.5}},
       [](auto& m) { EXPECT_EQ(m.eyelineOpacity()(), 0.5); }},
      {"eyelineCameraOpacity", [](auto& m) { m.setEyelineCameraOpacity(0.6); }, {{"cw.eyelineCameraOpacity", 0.6}},
       [](auto& m) { EXPECT_EQ(m.eyelineCameraOpacity()(), 0.6); }},
      {"controlPanelsVisible", [](auto& m) { m.setControlPanelsVisible(false); }, {{"cw.controlPanelsVisible", false}},
       [](auto& m) { EXPECT_FALSE(m.controlPanelsVisible()()); }},
      {"selectedDisplayID", [](auto& m) { m.setSelectedDisplayID(4294967295u); },
       {{"cw.selectedDisplayID", std::int64_t{4294967295}}},
       [](auto& m) { EXPECT_EQ(m.selectedDisplayID()(), 4294967295u); }},
      {"notchMode", [](auto& m) { m.setNotchMode(true); }, {{"cw.notchMode", true}},
       [](auto& m) { EXPECT_TRUE(m.notchMode()()); }},
      {"notchPanelWidth", [](auto& m) { m.setNotchPanelWidth(600); }, {{"cw.notchPanelWidth", 600.0}},
       [](auto& m) { EXPECT_EQ(m.notchPanelWidth()(), 600); }},
      {"notchPanelHeight", [](auto& m) { m.setNotchPanelHeight(200); }, {{"cw.notchPanelHeight", 200.0}},
       [](auto& m) { EXPECT_EQ(m.notchPanelHeight()(), 200); }},
      {"scrollMode voiceActivated", [](auto& m) { m.setScrollMode(ScrollMode::voiceActivated); },
       {{"cw.scrollMode", "voiceActivated"}},
       [](auto& m) { EXPECT_EQ(m.scrollMode()(), ScrollMode::voiceActivated); }},
      {"scrollMode speechTracked", [](auto& m) { m.setScrollMode(ScrollMode::speechTracked); },
       {{"cw.scrollMode", "speechTracked"}},
       [](auto& m) { EXPECT_EQ(m.scrollMode()(), ScrollMode::speechTracked); }},
      {"vadSensitivity", [](auto& m) { m.setVadSensitivity(40); }, {{"cw.vadSensitivity", 40.0}},
       [](auto& m) { EXPECT_EQ(m.vadSensitivity()(), 40); }},
      {"vadHoldDuration", [](auto& m) { m.setVadHoldDuration(1.5); }, {{"cw.vadHoldDuration", 1.5}},
       [](auto& m) { EXPECT_EQ(m.vadHoldDuration()(), 1.5); }},
      {"speechLookAhead", [](auto& m) { m.setSpeechLookAhead(12); }, {{"cw.speechLookAhead", 12.0}},
       [](auto& m) { EXPECT_EQ(m.speechLookAhead()(), 12); }},
      {"speechSmoothing", [](auto& m) { m.setSpeechSmoothing(80); }, {{"cw.speechSmoothing", 80.0}},
       [](auto& m) { EXPECT_EQ(m.speechSmoothing()(), 80); }},
  };
  const std::vector<std::pair<std::string, CueAction>> actions = {
      {"playPause", CueAction::playPause}, {"restart", CueAction::restart},
      {"loadSlot1", CueAction::loadSlot1}, {"loadSlot2", CueAction::loadSlot2},
      {"loadSlot3", CueAction::loadSlot3}, {"loadSlot4", CueAction::loadSlot4},
      {"loadSlot5", CueAction::loadSlot5}, {"reverse", CueAction::reverse},
      {"forward", CueAction::forward},     {"virtualCamera", CueAction::virtualCamera},
      {"record", CueAction::record},
  };
  // Each action gets a shortcut case and a MIDI case, 22 in all for these 11 actions.
  for (const auto& [name, a] : actions) {
    const CueWrightShortcut shortcut{45, 0x80000};  // option-N, no action's default
    // `a = a` is needed because a structured binding cannot be captured directly by a lambda
    // before C++20.
    cases.push_back({"shortcut " + name, [a = a, shortcut](auto& m) { m.setShortcut(a, shortcut); },
                     {{"cw.shortcut." + name, 45}, {"cw.shortcut." + name + ".mods", 0x80000}},
                     [a = a, shortcut](auto& m) { EXPECT_EQ(m.shortcut(a)(), shortcut); }});
    cases.push_back({"midi " + name, [a = a](auto& m) { m.setMidiBinding(a, 60); }, {{"cw.midi." + name, 60}},
                     [a = a](auto& m) { EXPECT_EQ(m.midiBinding(a)(), 60); }});
  }
  // Keys are numbered 1 to 5 while the API takes 0 to 4. Saving a slot also writes `cw.script`.
  for (int slot = 1; slot <= 5; ++slot) {
    const std::string text = "Slot " + std::to_string(slot) + " text";
    cases.push_back({"scriptSlot." + std::to_string(slot),
                     [slot, text](auto& m) {
                       m.setSlotText(text, slot - 1);
                       m.saveSlot(slot - 1);
                     },
                     {{"cw.scriptSlot." + std::to_string(slot), text}, {"cw.script", text}},
                     [slot, text](auto& m) {
                       EXPECT_EQ(m.slotText(slot - 1), text);
                       EXPECT_EQ(m.script()(), text);
                     }});
  }
  // 29 named cases, plus 2 × 11 actions, plus 5 slots.
  EXPECT_EQ(cases.size(), 29u + 22u + 5u);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = Preferences::inMemory();
    // The model made here is a temporary and is destroyed at the end of the statement, so the
    // read-back uses a new model.
    c.assign(*make());
    std::vector<std::string> expectedKeys{"cw.notchAutoDetectApplied"};
    for (const auto& [key, value] : c.stored) {
      expectedKeys.push_back(key);
      auto got = prefs->object(key);
      ASSERT_NE(got, nullptr) << key;
      EXPECT_EQ(*got, value) << key;
    }
    // `keys()` is returned sorted, so the expected keys are sorted before comparing.
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(prefs->keys(), expectedKeys) << "no other key is written";
    c.readsBack(*make());
  }
}

// The first-launch flag is read as the macOS store's boolForKey: reads it: a stored 2 or
// "YES" is a later launch, not a first one.
TEST_F(Settings, FirstLaunchFlagIsReadLikeBoolForKey) {
  struct Case {
    const char* name;
    std::optional<PrefValue> stored;
    bool firstLaunch;
  };
  // Only an absent key, false, 0 and the texts `"NO"` and `"0"` count as a first launch; a list
  // also counts as one. Any other number, even 0.5, counts as a later launch.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, true},      {"true", true, false},         {"false", false, true},
      {"the number 1", 1, false},          {"the number 2", 2, false},    {"the number 0", 0, true},
      {"the number 0.5", 0.5, false},      {"the text YES", "YES", false}, {"the text true", "true", false},
      {"the text 1", "1", false},          {"the text NO", "NO", true},   {"the text 0", "0", true},
      {"a list", PrefValue::Array{true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = Preferences::inMemory();
    // On a first launch, detection with no display overrides the stored true with false. A later
    // launch keeps true, so `notchMode` equals `!firstLaunch`.
    prefs->setBool("cw.notchMode", true);  // no screen: a first launch detects false
    if (c.stored) prefs->set("cw.notchAutoDetectApplied", *c.stored);
    auto m = make();
    EXPECT_EQ(m->notchMode()(), !c.firstLaunch);
    if (c.firstLaunch) {
      EXPECT_EQ(*prefs->object("cw.notchAutoDetectApplied"), PrefValue(true));
    } else {
      EXPECT_EQ(*prefs->object("cw.notchAutoDetectApplied"), *c.stored) << "a later launch writes nothing";
    }
  }
}

// Stored values of another type read as the default; the stored value stays.
TEST_F(Settings, ReadRulesByType) {
  struct Case {
    const char* key;
    PrefValue stored;
    std::function<void(const TeleprompterModel&)> check;
  };
  // A value of the wrong type reads as the default. `fontName` is the exception: it turns the
  // number 12 into `"12"`. `clickThrough` reads 2 as false, unlike the launch flag. Scroll mode
  // text is case-sensitive. Side padding is clamped to the range 25 to 150. A display ID outside 0
  // to 4294967295 reads as 0. A MIDI value must be a whole number but has no upper limit here, so
  // 300 is kept.
  const std::vector<Case> cases = {
      {"cw.speed", PrefValue("30"), [](auto& m) { EXPECT_EQ(m.speed()(), 20); }},
      {"cw.speed", PrefValue(35), [](auto& m) { EXPECT_EQ(m.speed()(), 35); }},
      {"cw.speed", PrefValue(true), [](auto& m) { EXPECT_EQ(m.speed()(), 20); }},
      {"cw.speed", PrefValue(PrefValue::Array{1.0}), [](auto& m) { EXPECT_EQ(m.speed()(), 20); }},
      {"cw.fontSize", PrefValue(std::nan("")), [](auto& m) { EXPECT_EQ(m.fontSize()(), 15); }},
      {"cw.clickThrough", PrefValue(2), [](auto& m) { EXPECT_FALSE(m.clickThrough()()); }},
      {"cw.clickThrough", PrefValue(1), [](auto& m) { EXPECT_TRUE(m.clickThrough()()); }},
      {"cw.controlPanelsVisible", PrefValue(0.0), [](auto& m) { EXPECT_FALSE(m.controlPanelsVisible()()); }},
      {"cw.controlPanelsVisible", PrefValue("no"), [](auto& m) { EXPECT_TRUE(m.controlPanelsVisible()()); }},
      {"cw.fontName", PrefValue(12), [](auto& m) { EXPECT_EQ(m.fontName()(), "12"); }},
      {"cw.script", PrefValue(PrefValue::Data{{1, 2}}), [](auto& m) { EXPECT_EQ(m.script()(), kDefaultScript); }},
      {"cw.scrollMode", PrefValue("Manual"), [](auto& m) { EXPECT_EQ(m.scrollMode()(), ScrollMode::manual); }},
      {"cw.scrollMode", PrefValue("SpeechTracked"), [](auto& m) { EXPECT_EQ(m.scrollMode()(), ScrollMode::manual); }},
      {"cw.scrollMode", PrefValue("voiceActivated"),
       [](auto& m) { EXPECT_EQ(m.scrollMode()(), ScrollMode::voiceActivated); }},
      {"cw.sidePadding", PrefValue(10), [](auto& m) { EXPECT_EQ(m.sidePadding()(), 25); }},
      {"cw.sidePadding", PrefValue(900.5), [](auto& m) { EXPECT_EQ(m.sidePadding()(), 150); }},
      {"cw.selectedDisplayID", PrefValue(-1), [](auto& m) { EXPECT_EQ(m.selectedDisplayID()(), 0u); }},
      {"cw.selectedDisplayID", PrefValue(std::int64_t{4294967296}), [](auto& m) { EXPECT_EQ(m.selectedDisplayID()(), 0u); }},
      {"cw.selectedDisplayID", PrefValue(std::int64_t{4294967295}),
       [](auto& m) { EXPECT_EQ(m.selectedDisplayID()(), 4294967295u); }},
      {"cw.midi.restart", PrefValue(60.0), [](auto& m) { EXPECT_EQ(m.midiRestart()(), 60); }},
      {"cw.midi.restart", PrefValue(60.5), [](auto& m) { EXPECT_EQ(m.midiRestart()(), -1); }},
      {"cw.midi.restart", PrefValue("60"), [](auto& m) { EXPECT_EQ(m.midiRestart()(), -1); }},
      {"cw.midi.restart", PrefValue(300), [](auto& m) { EXPECT_EQ(m.midiRestart()(), 300); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    prefs = Preferences::inMemory();
    prefs->set(c.key, c.stored);
    auto m = make();
    c.check(*m);
    const double* d = c.stored.as<double>();
    // A stored NaN is skipped because a NaN never compares equal to itself.
    if (!d || !std::isnan(*d)) {
      EXPECT_EQ(*prefs->object(c.key), c.stored) << "the stored value is left untouched";
    }
  }
}

TEST_F(Settings, EveryAssignmentWritesEvenAnUnchangedValue) {
  auto m = make();
  // The recorder starts empty, so the single 20 comes from the assignment alone, even though 20 is
  // already the default.
  Recorder<double> speeds(m->speed());
  m->setSpeed(20);
  EXPECT_EQ(speeds.values, std::vector<double>{20});
  EXPECT_EQ(storedDouble("cw.speed"), 20);

  m->setClickThrough(true);
  m->setSelectedDisplayID(0);
  m->setScrollMode(ScrollMode::speechTracked);
  m->setScript("Hello");
  EXPECT_EQ(prefs->boolValue("cw.clickThrough"), true);
  EXPECT_EQ(prefs->integerValue("cw.selectedDisplayID"), 0);
  EXPECT_EQ(prefs->stringValue("cw.scrollMode"), "speechTracked");
  EXPECT_EQ(prefs->stringValue("cw.script"), "Hello");
}

// Order on assignment: `objectWillChange` fires, then subscribers run while the getter still
// returns the old 10 and nothing is stored yet. Only afterwards do the value and the store update.
TEST_F(Settings, SubscriberSeesOldValueDuringDeliveryAndTheWriteFollows) {
  auto m = make();
  std::vector<std::string> events;
  auto willChange = m->objectWillChange().sink([&](Unit) { events.push_back("willChange"); });
  auto delivery = m->lineSpacing().changes().sink([&](double v) {
    events.push_back("deliver " + std::to_string(int(v)) + " while holding " + std::to_string(int(m->lineSpacing()())));
    events.push_back(std::string("stored ") + (prefs->contains("cw.lineSpacing") ? "yes" : "no"));
  });
  m->setLineSpacing(14);
  EXPECT_EQ(events, (std::vector<std::string>{"willChange", "deliver 14 while holding 10", "stored no"}));
  EXPECT_EQ(m->lineSpacing()(), 14);
  EXPECT_EQ(storedDouble("cw.lineSpacing"), 14);
}

TEST_F(Settings, SidePaddingAssignsTheClampAgain) {
  auto m = make();
  Recorder<double> seen(m->sidePadding());
  // 200 is first assigned and published as is, then the clamp assigns 150 again, giving two
  // deliveries.
  m->setSidePadding(200);
  EXPECT_EQ(seen.values, (std::vector<double>{200, 150}));
  EXPECT_EQ(m->sidePadding()(), 150);
  EXPECT_EQ(storedDouble("cw.sidePadding"), 150);

  seen.values.clear();
  // NaN clamps to 25 on the second assignment, and 25 needs no further clamping, so the recorder
  // sees exactly two values.
  m->setSidePadding(std::nan(""));  // must terminate
  EXPECT_EQ(seen.values.size(), 2u);
  EXPECT_EQ(m->sidePadding()(), 25);

  seen.values.clear();
  m->setSidePadding(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(m->sidePadding()(), 25);
  // After a value that is already in range, the last delivery is that value itself.
  m->setSidePadding(60);
  EXPECT_EQ(seen.values.back(), 60);
}

// The clamp applies only to the value in memory; the stored 10 stays until the next assignment.
TEST_F(Settings, StoredSidePaddingIsClampedInMemoryOnly) {
  prefs->setDouble("cw.sidePadding", 10);
  auto m = make();
  EXPECT_EQ(m->sidePadding()(), 25);
  EXPECT_EQ(storedDouble("cw.sidePadding"), 10);
}

TEST_F(Settings, EyelineFollowUpSetsTopFadeOpacityEvenWhenUnchanged) {
  auto m = make();
  int eyelineDeliveries = 0;
  Recorder<double> fades(m->topFadeOpacity());
  auto t = m->eyelineEnabled().changes().sink([&](bool) { ++eyelineDeliveries; });
  // Setting false again, which is already the default, still delivers once and sets the fade
  // opacity to 0.0. Setting true restores it to 1.0.
  m->setEyelineEnabled(false);
  EXPECT_EQ(eyelineDeliveries, 1);
  EXPECT_EQ(fades.values, std::vector<double>{0.0});
  EXPECT_EQ(prefs->boolValue("cw.eyelineEnabled"), false);
  EXPECT_EQ(storedDouble("cw.topFadeOpacity"), 0.0);
  m->setEyelineEnabled(true);
  EXPECT_EQ(m->topFadeOpacity()(), 1.0);
}

// Until `notchMode` is assigned, each launch detects it afresh and stores no result; after an
// assignment, the stored value wins.
TEST_F(Settings, NotchDetectionOnEveryLaunchUntilAssigned) {
  useNotchedLaptop();
  EXPECT_TRUE(make()->notchMode()());
  EXPECT_FALSE(prefs->contains("cw.notchMode"));
  // Second launch on a display without a housing detects afresh.
  usePlainDisplay();
  EXPECT_FALSE(make()->notchMode()());
  // Once assigned, the stored value wins.
  make()->setNotchMode(true);
  EXPECT_TRUE(make()->notchMode()());
}

TEST_F(Settings, DefaultPanelSizeFollowsTheReferenceScreen) {
  struct Case {
    double height;
    double expected;
  };
  // For 1080: 0.95 × 1080 = 1026; minus 80 = 946; × 8 / 95 ≈ 79.66; plus 80 ≈ 159.66. For a
  // display 80 high, the formula would give about 79.66, but the expected height is 80.
  for (Case c : {Case{1080, 80 + (0.95 * 1080 - 80) * 8 / 95}, Case{80, 80}}) {
    prefs = Preferences::inMemory();
    usePlainDisplay(1600, c.height);
    auto m = make();
    EXPECT_DOUBLE_EQ(m->notchPanelHeight()(), c.expected);
    EXPECT_DOUBLE_EQ(m->notchPanelWidth()(), 400);
  }
  EXPECT_NEAR(80 + (0.95 * 1080 - 80) * 8 / 95, 159.66, 0.01);
}

// Under a housing, a stored 900 is capped to 700 at launch and written back. A display without a
// housing keeps 900.
TEST_F(Settings, LaunchCapsAWideNotchPanelUnderAHousing) {
  useNotchedLaptop();
  prefs->setDouble("cw.notchPanelWidth", 900);
  auto m = make();
  EXPECT_EQ(m->notchPanelWidth()(), 700);
  EXPECT_EQ(storedDouble("cw.notchPanelWidth"), 700);

  // No cap on a display without a housing, and no write.
  prefs = Preferences::inMemory();
  prefs->setDouble("cw.notchPanelWidth", 900);
  prefs->setBool("cw.notchMode", true);
  prefs->setBool("cw.notchAutoDetectApplied", true);
  usePlainDisplay(2000, 1000);
  EXPECT_EQ(make()->notchPanelWidth()(), 900);
}

// Each chosen font moves to the front of the recent fonts, so the newest comes first.
TEST_F(Settings, FontNameMovesToTheFrontOfRecentFonts) {
  auto m = make();
  Recorder<std::vector<std::string>> recents(m->recentFontNames());
  m->setFontName("Menlo");
  m->setFontName("Georgia");
  EXPECT_EQ(prefs->stringValue("cw.fontName"), "Georgia");
  EXPECT_EQ(prefs->stringArrayValue("cw.recentFonts"), (std::vector<std::string>{"Georgia", "Menlo"}));
  EXPECT_EQ(recents.values.back(), (std::vector<std::string>{"Georgia", "Menlo"}));
}

TEST_F(Settings, ShortcutsAndBindingsAreWrittenUnderTheirKeys) {
  auto m = make();
  // `kCommand` is the modifier mask stored as 0x100000.
  m->setShortcut(CueAction::playPause, {3, CueWrightShortcut::kCommand});
  m->setMidiBinding(CueAction::loadSlot3, 64);
  EXPECT_EQ(prefs->integerValue("cw.shortcut.playPause"), 3);
  EXPECT_EQ(prefs->integerValue("cw.shortcut.playPause.mods"), 0x100000);
  EXPECT_EQ(prefs->integerValue("cw.midi.loadSlot3"), 64);
  auto again = make();
  EXPECT_EQ(again->shortcutPlayPause()(), (CueWrightShortcut{3, 0x100000}));
  EXPECT_EQ(again->midiBinding(CueAction::loadSlot3)(), 64);
}

TEST_F(Settings, ShortcutReadRules) {
  // A key code with no `".mods"` key means no modifiers. A code above the accepted range, negative
  // modifiers, or modifiers with no key code all read as the action's default. The stored values
  // are never rewritten.
  prefs->setInteger("cw.shortcut.restart", 17);  // no ".mods": no modifiers
  prefs->setInteger("cw.shortcut.reverse", 70000);  // out of range: default
  prefs->setInteger("cw.shortcut.forward", 3);
  prefs->setInteger("cw.shortcut.forward.mods", -1);  // negative: default
  prefs->setInteger("cw.shortcut.record.mods", 0);  // mods alone: default
  auto m = make();
  EXPECT_EQ(m->shortcutRestart()(), (CueWrightShortcut{17, 0}));
  EXPECT_EQ(m->shortcutReverse()(), defaultShortcut(CueAction::reverse));
  EXPECT_EQ(m->shortcutForward()(), defaultShortcut(CueAction::forward));
  EXPECT_EQ(m->shortcutRecord()(), defaultShortcut(CueAction::record));
  EXPECT_EQ(prefs->integerValue("cw.shortcut.reverse"), 70000) << "nothing is written back";
}

TEST_F(Settings, ScrollModeRawValues) {
  EXPECT_EQ(rawValue(ScrollMode::voiceActivated), "voiceActivated");
  EXPECT_EQ(scrollModeFromRawValue("speechTracked"), ScrollMode::speechTracked);
  // Matching is exact, so a trailing space finds no mode.
  EXPECT_EQ(scrollModeFromRawValue("manual "), std::nullopt);
  EXPECT_EQ(kAllScrollModes.size(), 3u);
}

}  // namespace
}  // namespace cw::test
