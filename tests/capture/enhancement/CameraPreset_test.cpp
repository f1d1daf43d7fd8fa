/*
 * Checks the preset enumeration: its four cases in order, with their exact raw names. Parsing
 * accepts only those exact names. Each named preset carries its own values, while Custom carries
 * none.
 */
#include "app/capture/enhancement/CameraPreset.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

TEST(CameraPreset, CasesInOrderWithTheirRawValues) {
  const std::array<std::string_view, 4> raw = {"None", "Natural", "Studio", "Custom"};
  ASSERT_EQ(kAllCameraPresets.size(), raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    EXPECT_EQ(rawValue(kAllCameraPresets[i]), raw[i]);
    EXPECT_EQ(cameraPresetFromRawValue(raw[i]), kAllCameraPresets[i]);
  }
}

TEST(CameraPreset, OnlyExactRawValuesParse) {
  // Different case, surrounding spaces, empty text, an unknown name and a number all fail to
  // parse.
  for (std::string_view text : {"none", "STUDIO", "Studio ", " Natural", "", "Vivid", "1"})
    EXPECT_EQ(cameraPresetFromRawValue(text), std::nullopt) << text;
}

TEST(CameraPreset, ValuesOfEachPreset) {
  struct Case {
    CameraPreset preset;
    std::optional<EnhancementValues> values;
  };
  // Custom has no values of its own (nullopt), because choosing it keeps whatever values are set.
  const Case cases[] = {
      {CameraPreset::none, EnhancementValues{0, 1.0, 1.0, 0, 0, 0, 0}},
      {CameraPreset::natural, EnhancementValues{0.05, 1.03, 1.05, 0.02, 0.25, 0.1, 0}},
      {CameraPreset::studio, EnhancementValues{0.15, 1.1, 1.15, 0.1, 0.4, 0.25, 0}},
      {CameraPreset::custom, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(presetValues(c.preset), c.values) << rawValue(c.preset);
    if (c.values) {
      EXPECT_EQ(c.values->vignette, 0) << "no preset sets a vignette";
    }
  }
  EXPECT_EQ(presetValues(CameraPreset::none), EnhancementValues{}) << "none is the neutral set";
}

}  // namespace
}  // namespace cw::test
