/*
 * Checks kEnhancementSliders, the table that gives each enhancement value its label and slider
 * range. Through setEnhancementValue and enhancementValue, each row is also tied to its field in
 * CameraEnhancementModel. Writing one value must store it under its own preference key, switch the
 * preset to custom, and leave the other six values alone.
 */
#include "app/capture/panel/EnhancementSliders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/capture/enhancement/CameraEnhancementModel.h"

namespace cw::test {
namespace {

TEST(EnhancementSliders, SevenSlidersLeftToRightWithTheirRanges) {
  struct Row {
    std::string label;
    EnhancementValue value;
    double lower, upper;
    const char* key;
  };
  // The table's order is the sliders' left-to-right order, and each row names the preference key
  // its value is stored under.
  const Row rows[] = {
      {"B", EnhancementValue::brightness, -0.5, 0.5, kCamBrightnessKey},
      {"C", EnhancementValue::contrast, 0.5, 1.5, kCamContrastKey},
      {"S", EnhancementValue::saturation, 0.0, 2.0, kCamSaturationKey},
      {"T", EnhancementValue::temperature, -0.5, 0.5, kCamTemperatureKey},
      {"SS", EnhancementValue::skinSmoothing, 0, 1, kCamSkinSmoothingKey},
      {"Sh", EnhancementValue::sharpening, 0, 1, kCamSharpeningKey},
      {"V", EnhancementValue::vignette, 0, 1, kCamVignetteKey},
  };
  ASSERT_EQ(kEnhancementSliders.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const EnhancementSlider& s = kEnhancementSliders[i];
    EXPECT_EQ(s.label, r.label) << i;
    EXPECT_EQ(s.value, r.value) << r.label;
    EXPECT_EQ(s.scale.lower, r.lower) << r.label;
    EXPECT_EQ(s.scale.upper, r.upper) << r.label;

    // Each writes its own value through the storing setter: stored, and the preset custom.
    auto prefs = Preferences::inMemory();
    CameraEnhancementModel model(*prefs);
    model.setPreset(CameraPreset::studio);
    // 0.75 lies inside every range and matches no studio value, so only the written field can hold
    // it afterwards.
    setEnhancementValue(model, r.value, 0.75);
    EXPECT_EQ(enhancementValue(model, r.value), 0.75) << r.label;
    EXPECT_EQ(prefs->doubleValue(r.key), 0.75) << r.label;
    EXPECT_EQ(model.preset()(), CameraPreset::custom) << r.label;
    // No studio value is 0.75: exactly one value holds it.
    int moved = 0;
    // Each comparison adds 1 when true, counting the values that equal 0.75.
    for (const EnhancementSlider& other : kEnhancementSliders) moved += enhancementValue(model, other.value) == 0.75;
    EXPECT_EQ(moved, 1) << r.label << ": only its own value moves";
  }
}

}  // namespace
}  // namespace cw::test
