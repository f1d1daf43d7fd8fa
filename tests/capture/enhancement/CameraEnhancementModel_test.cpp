/*
 * Tests the camera enhancement model against preferences. It reads its switch, preset and seven
 * values from preferences, and its setters store them. Choosing a named preset overwrites and
 * stores all seven values, and moving any value afterwards turns the preset into Custom.
 * DeliveryLog subscribes to every published field, so each test can assert the exact order of
 * notifications. Each case that needs a clean start gets a fresh in-memory store, so stored keys
 * do not leak between cases.
 */
#include "app/capture/enhancement/CameraEnhancementModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cw::test {
namespace {

// The Natural and Studio values, in field order: brightness, contrast, saturation, temperature,
// skin smoothing, sharpening, vignette.
const EnhancementValues kNatural{0.05, 1.03, 1.05, 0.02, 0.25, 0.1, 0};
const EnhancementValues kStudio{0.15, 1.1, 1.15, 0.1, 0.4, 0.25, 0};

// Keys of the seven values, in the same order as EnhancementValues' fields.
const char* const kValueKeys[] = {kCamBrightnessKey,   kCamContrastKey,   kCamSaturationKey, kCamTemperatureKey,
                                  kCamSkinSmoothingKey, kCamSharpeningKey, kCamVignetteKey};

class Enhancement : public ::testing::Test {
 protected:
  // Reassigned inside loops so each case starts empty. make() must come after the reassignment so
  // the model uses the current store.
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  std::unique_ptr<CameraEnhancementModel> make() { return std::make_unique<CameraEnhancementModel>(*prefs); }

  EnhancementValues storedValues() const {
    // A missing key reads as -999, which no expected value holds, so any key left unstored makes
    // the comparison fail.
    auto d = [&](const char* key) { return prefs->doubleValue(key).value_or(-999); };
    return {d(kCamBrightnessKey),    d(kCamContrastKey),   d(kCamSaturationKey), d(kCamTemperatureKey),
            d(kCamSkinSmoothingKey), d(kCamSharpeningKey), d(kCamVignetteKey)};
  }
};

// Every delivery of the model's published fields, by name, in order.
struct DeliveryLog {
  std::vector<std::string> events;
  CancellableBag bag;
  // Tests build the log after setup steps they want left out. The expected lists show that
  // subscribing delivers no current value.
  explicit DeliveryLog(const CameraEnhancementModel& m) {
    m.isEnabled()
        .changes()
        .sink([this](bool v) { events.push_back(std::string("isEnabled=") + (v ? "1" : "0")); })
        .store(bag);
    m.preset()
        .changes()
        .sink([this](CameraPreset p) { events.push_back("preset=" + std::string(rawValue(p))); })
        .store(bag);
    // Value deliveries record only the field's name, because the tests check the order, not the
    // number.
    auto add = [this](const Published<double>& p, const char* name) {
      p.changes().sink([this, name](double) { events.emplace_back(name); }).store(bag);
    };
    add(m.brightness(), "brightness");
    add(m.contrast(), "contrast");
    add(m.saturation(), "saturation");
    add(m.temperature(), "temperature");
    add(m.skinSmoothing(), "skinSmoothing");
    add(m.sharpening(), "sharpening");
    add(m.vignette(), "vignette");
  }
};

// The order in which a preset's values are published, right after the preset itself.
const std::vector<std::string> kSevenValues = {"brightness",    "contrast",   "saturation", "temperature",
                                               "skinSmoothing", "sharpening", "vignette"};

TEST_F(Enhancement, EmptyPreferencesGiveDefaultsAndWriteNothing) {
  auto m = make();
  EXPECT_FALSE(m->isEnabled()());
  EXPECT_EQ(m->preset()(), CameraPreset::none);
  // Default EnhancementValues is the neutral set that None also gives.
  EXPECT_EQ(m->values(), EnhancementValues{});
  EXPECT_FALSE(m->isApplyingPreset());
  // Reading defaults must not write them back: the store still holds no keys.
  EXPECT_TRUE(prefs->keys().empty());
}

// A stored value of another type reads as the default.
TEST_F(Enhancement, ReadRulesByType) {
  struct Case {
    const char* key;
    PrefValue stored;
    std::function<void(const CameraEnhancementModel&)> check;
  };
  // A switch accepts true or the integer 1, but not 2 or a string. A value accepts any number,
  // integers included, but not a string, a bool or an array. A preset accepts only an exact raw
  // name.
  const std::vector<Case> cases = {
      {kCamEnabledKey, PrefValue(true), [](auto& m) { EXPECT_TRUE(m.isEnabled()()); }},
      {kCamEnabledKey, PrefValue(1), [](auto& m) { EXPECT_TRUE(m.isEnabled()()); }},
      {kCamEnabledKey, PrefValue(2), [](auto& m) { EXPECT_FALSE(m.isEnabled()()); }},
      {kCamEnabledKey, PrefValue("true"), [](auto& m) { EXPECT_FALSE(m.isEnabled()()); }},
      {kCamContrastKey, PrefValue(1.4), [](auto& m) { EXPECT_EQ(m.contrast()(), 1.4); }},
      {kCamContrastKey, PrefValue(2), [](auto& m) { EXPECT_EQ(m.contrast()(), 2.0); }},
      {kCamContrastKey, PrefValue("1.4"), [](auto& m) { EXPECT_EQ(m.contrast()(), 1.0); }},
      {kCamContrastKey, PrefValue(true), [](auto& m) { EXPECT_EQ(m.contrast()(), 1.0); }},
      {kCamVignetteKey, PrefValue(PrefValue::Array{0.5}), [](auto& m) { EXPECT_EQ(m.vignette()(), 0.0); }},
      {kCamBrightnessKey, PrefValue(-0.2), [](auto& m) { EXPECT_EQ(m.brightness()(), -0.2); }},
      {kCamPresetKey, PrefValue("Studio"), [](auto& m) { EXPECT_EQ(m.preset()(), CameraPreset::studio); }},
      {kCamPresetKey, PrefValue("Custom"), [](auto& m) { EXPECT_EQ(m.preset()(), CameraPreset::custom); }},
      {kCamPresetKey, PrefValue("studio"), [](auto& m) { EXPECT_EQ(m.preset()(), CameraPreset::none); }},
      {kCamPresetKey, PrefValue("Vivid"), [](auto& m) { EXPECT_EQ(m.preset()(), CameraPreset::none); }},
      {kCamPresetKey, PrefValue(3), [](auto& m) { EXPECT_EQ(m.preset()(), CameraPreset::none); }},
  };
  for (const auto& c : cases) {
    // A fresh store holding only this case's key, so any write during construction would show in
    // keys().
    prefs = Preferences::inMemory();
    prefs->set(c.key, c.stored);
    SCOPED_TRACE(c.key);
    auto m = make();
    c.check(*m);
    EXPECT_EQ(prefs->keys(), std::vector<std::string>{c.key}) << "construction writes nothing";
  }
}

TEST_F(Enhancement, StoredPresetIsNotReappliedAtLaunch) {
  // A stored preset is only a label. Stored values win over its values, and a key that was never
  // stored keeps its default, such as contrast 1.0.
  prefs->setString(kCamPresetKey, "Studio");
  prefs->setDouble(kCamBrightnessKey, 0.3);
  auto m = make();
  EXPECT_EQ(m->preset()(), CameraPreset::studio);
  EXPECT_EQ(m->brightness()(), 0.3);
  EXPECT_EQ(m->contrast()(), 1.0);
}

TEST_F(Enhancement, UnknownPresetNameKeepsTheStoredValues) {
  // A name that matches no preset reads as none, and the stored values stay as they are.
  prefs->setString(kCamPresetKey, "Cinematic");
  prefs->setDouble(kCamSaturationKey, 1.4);
  prefs->setDouble(kCamVignetteKey, 0.6);
  auto m = make();
  EXPECT_EQ(m->preset()(), CameraPreset::none);
  EXPECT_EQ(m->saturation()(), 1.4);
  EXPECT_EQ(m->vignette()(), 0.6);
}

TEST_F(Enhancement, SelectingANamedPresetStoresItAndItsValues) {
  struct Case {
    CameraPreset preset;
    const char* raw;
    EnhancementValues values;
  };
  const Case cases[] = {{CameraPreset::natural, "Natural", kNatural},
                        {CameraPreset::studio, "Studio", kStudio},
                        {CameraPreset::none, "None", EnhancementValues{}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    prefs = Preferences::inMemory();
    // Every case overwrites this vignette of 0.8, None included, because each of these presets
    // sets vignette to 0.
    prefs->setDouble(kCamVignetteKey, 0.8);  // a value no preset keeps
    auto m = make();
    DeliveryLog log(*m);
    m->setPreset(c.preset);
    EXPECT_EQ(m->preset()(), c.preset) << "the preset's own values do not make it custom";
    EXPECT_EQ(m->values(), c.values);
    EXPECT_EQ(prefs->stringValue(kCamPresetKey), c.raw);
    EXPECT_EQ(storedValues(), c.values);
    // The preset is published first, then the seven values in field order.
    std::vector<std::string> expected{std::string("preset=") + c.raw};
    expected.insert(expected.end(), kSevenValues.begin(), kSevenValues.end());
    EXPECT_EQ(log.events, expected);
    EXPECT_FALSE(m->isApplyingPreset());
  }
}

TEST_F(Enhancement, MovingOneValueAfterAPresetMakesItCustom) {
  auto m = make();
  m->setPreset(CameraPreset::studio);
  DeliveryLog log(*m);
  m->setContrast(1.3);
  EnhancementValues expected = kStudio;
  expected.contrast = 1.3;
  EXPECT_EQ(m->preset()(), CameraPreset::custom);
  EXPECT_EQ(m->values(), expected);
  EXPECT_EQ(prefs->stringValue(kCamPresetKey), "Custom");
  EXPECT_EQ(prefs->doubleValue(kCamContrastKey), 1.3);
  // The contrast is published before the preset turns to Custom.
  EXPECT_EQ(log.events, (std::vector<std::string>{"contrast", "preset=Custom"}));
}

// Each of the seven setters stores its own key and turns a named preset into custom; once
// custom, a further move changes no preset.
TEST_F(Enhancement, EverySetterStoresItsKeyAndMarksCustom) {
  using Setter = void (CameraEnhancementModel::*)(double);
  const std::pair<Setter, const char*> setters[] = {
      {&CameraEnhancementModel::setBrightness, kCamBrightnessKey},
      {&CameraEnhancementModel::setContrast, kCamContrastKey},
      {&CameraEnhancementModel::setSaturation, kCamSaturationKey},
      {&CameraEnhancementModel::setTemperature, kCamTemperatureKey},
      {&CameraEnhancementModel::setSkinSmoothing, kCamSkinSmoothingKey},
      {&CameraEnhancementModel::setSharpening, kCamSharpeningKey},
      {&CameraEnhancementModel::setVignette, kCamVignetteKey},
  };
  for (const auto& [setter, key] : setters) {
    SCOPED_TRACE(key);
    prefs = Preferences::inMemory();
    auto m = make();
    m->setPreset(CameraPreset::natural);
    (m.get()->*setter)(0.77);
    EXPECT_EQ(prefs->doubleValue(key), 0.77);
    EXPECT_EQ(m->preset()(), CameraPreset::custom);
    DeliveryLog log(*m);
    (m.get()->*setter)(0.5);
    EXPECT_EQ(prefs->doubleValue(key), 0.5);
    // Once the preset is Custom, a further move publishes only the value: exactly one delivery.
    EXPECT_EQ(log.events.size(), 1u) << "already custom: no preset delivery";
  }
}

TEST_F(Enhancement, ChoosingCustomByHandKeepsTheValues) {
  auto m = make();
  m->setPreset(CameraPreset::natural);
  DeliveryLog log(*m);
  // Choosing Custom applies no values. Natural's values remain, and only the preset is published.
  m->setPreset(CameraPreset::custom);
  EXPECT_EQ(m->preset()(), CameraPreset::custom);
  EXPECT_EQ(m->values(), kNatural);
  EXPECT_EQ(prefs->stringValue(kCamPresetKey), "Custom");
  EXPECT_EQ(log.events, std::vector<std::string>{"preset=Custom"});
}

TEST_F(Enhancement, NoneResetsToNeutralAndLeavesTheSwitch) {
  // None resets the values whether the switch is on or off. The switch and its stored value are
  // left as they were.
  for (bool enabled : {false, true}) {
    prefs = Preferences::inMemory();
    auto m = make();
    m->setIsEnabled(enabled);
    m->setPreset(CameraPreset::studio);
    m->setVignette(0.4);
    m->setPreset(CameraPreset::none);
    EXPECT_EQ(m->values(), EnhancementValues{});
    EXPECT_EQ(m->isEnabled()(), enabled);
    EXPECT_EQ(prefs->boolValue(kCamEnabledKey), enabled);
  }
}

TEST_F(Enhancement, SwitchingOffAndOnKeepsPresetAndValues) {
  auto m = make();
  m->setPreset(CameraPreset::studio);
  DeliveryLog log(*m);
  // The switch is separate from the preset and the values. Turning it off and on publishes only
  // isEnabled, twice.
  m->setIsEnabled(false);
  m->setIsEnabled(true);
  EXPECT_EQ(m->preset()(), CameraPreset::studio);
  EXPECT_EQ(m->values(), kStudio);
  EXPECT_EQ(prefs->boolValue(kCamEnabledKey), true);
  EXPECT_EQ(log.events, (std::vector<std::string>{"isEnabled=0", "isEnabled=1"}));
}

TEST_F(Enhancement, EqualValuesStillPublishAndStore) {
  auto m = make();
  DeliveryLog log(*m);
  m->setBrightness(0);  // neutral already, preset none: still marks custom
  EXPECT_EQ(log.events, (std::vector<std::string>{"brightness", "preset=Custom"}));
  EXPECT_EQ(prefs->doubleValue(kCamBrightnessKey), 0.0);
  log.events.clear();
  // Choosing Custom again when it is already Custom still publishes it.
  m->setPreset(CameraPreset::custom);
  EXPECT_EQ(log.events, std::vector<std::string>{"preset=Custom"});
}

TEST_F(Enhancement, ValuesSurviveARestart) {
  {
    // This model is destroyed at the end of the block. A new model on the same store must read
    // back everything it wrote.
    auto m = make();
    m->setIsEnabled(true);
    m->setPreset(CameraPreset::natural);
    m->setSharpening(0.6);
  }
  auto m = make();
  EXPECT_TRUE(m->isEnabled()());
  // The preset is Custom because sharpening moved after Natural was chosen.
  EXPECT_EQ(m->preset()(), CameraPreset::custom);
  EnhancementValues expected = kNatural;
  expected.sharpening = 0.6;
  EXPECT_EQ(m->values(), expected);
  // All seven keys were written, including the ones Natural set to neutral, such as vignette 0.
  for (const char* key : kValueKeys) EXPECT_TRUE(prefs->contains(key)) << key;
}

}  // namespace
}  // namespace cw::test
