/*
 * Tests CompactSliderScale, which maps an enhancement value between a lower and an upper bound
 * onto a vertical slider. It gives a position running from 0 at the lower bound to 1 at the upper,
 * a fill clamped to 0 to 1, and a percentage text. It also maps back from a pointer height to a
 * value, with heights measured down from the top of the track. The geometry test ties the fill
 * height to the lift of the knob.
 */
#include "app/capture/panel/CompactSliderScale.h"

#include <gtest/gtest.h>

#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {

// The brightness, contrast and saturation ranges that the cases below use.
const CompactSliderScale kBrightness{-0.5, 0.5};
const CompactSliderScale kContrast{0.5, 1.5};
const CompactSliderScale kSaturation{0.0, 2.0};

TEST(CompactSliderScale, APointerHeightPicksAValueTopHighBottomLow) {
  struct Case {
    double y;
    double value;
    const char* text;
  };
  // An 80-point track area.
  const Case cases[] = {
      {20, 0.25, "75"},     // 25 % from the top
      {-5, 0.5, "100"},     // above the top
      {0, 0.5, "100"},      // the top edge
      {40, 0, "50"},        // the middle
      {80, -0.5, "0"},      // the bottom edge
      {100, -0.5, "0"},     // below the bottom
      {-kInf, 0.5, ""},     // not a height: nothing
  };
  for (const Case& c : cases) {
    const auto v = kBrightness.valueAt(c.y, 80);
    // An empty text marks a case in which valueAt must yield nothing.
    if (*c.text == '\0') {
      EXPECT_FALSE(v) << c.y;
      continue;
    }
    ASSERT_TRUE(v) << c.y;
    EXPECT_DOUBLE_EQ(*v, c.value) << c.y;
    EXPECT_EQ(kBrightness.valueText(*v), c.text) << c.y;
  }
  // A zero or negative track height, or a NaN height or track, yields no value.
  EXPECT_FALSE(kBrightness.valueAt(10, 0));
  EXPECT_FALSE(kBrightness.valueAt(10, -80));
  EXPECT_FALSE(kBrightness.valueAt(kNaN, 80));
  EXPECT_FALSE(kBrightness.valueAt(10, kNaN));
}

TEST(CompactSliderScale, PositionFillAndValueText) {
  struct Case {
    const char* name;
    CompactSliderScale scale;
    double value;
    double fill;
    const char* text;
  };
  // The text is the unclamped position × 100, rounded. Saturation 2.4 is at 2.4 / 2 = 1.2, so it
  // reads 120 while its fill stops at 1. Brightness −0.7 is at (−0.7 + 0.5) / 1 = −0.2, so it
  // reads −20 with fill 0. An empty range gives fill 0 and text 0.
  const Case cases[] = {
      {"saturation neutral", kSaturation, 1.0, 0.5, "50"},
      {"contrast neutral", kContrast, 1.0, 0.5, "50"},
      {"saturation 2.4 from the preferences", kSaturation, 2.4, 1, "120"},
      {"brightness below the range", kBrightness, -0.7, 0, "-20"},
      {"brightness at the top", kBrightness, 0.5, 1, "100"},
      {"a third rounds", CompactSliderScale{0, 3}, 1, 1.0 / 3, "33"},
      {"two thirds rounds up", CompactSliderScale{0, 3}, 2, 2.0 / 3, "67"},
      {"not a number", kSaturation, kNaN, 0, "nan"},
      {"an empty range", CompactSliderScale{1, 1}, 1, 0, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.scale.fill(c.value), c.fill) << c.name;
    EXPECT_EQ(c.scale.valueText(c.value), c.text) << c.name;
  }
  EXPECT_DOUBLE_EQ(kSaturation.position(2.4), 1.2) << "the position is not clamped";
}

TEST(CompactSliderScale, FillAndKnobGeometry) {
  struct Case {
    const char* name;
    CompactSliderScale scale;
    double value;
    double fillHeight, lift;
  };
  // fillHeight is the fill × 80, and the lift is that less half the 8-point knob: a quarter gives
  // 20 and 16, and empty gives 0 and −4.
  const Case cases[] = {
      {"half", kSaturation, 1.0, 40, 36},
      {"full beyond the range", kSaturation, 2.4, 80, 76},
      {"empty", kBrightness, -0.5, 0, -4},
      {"a quarter", kBrightness, -0.25, 20, 16},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.scale.fillHeight(c.value, 80), c.fillHeight) << c.name;
    EXPECT_DOUBLE_EQ(c.scale.knobLift(c.value, 80), c.lift) << c.name;
    // The 8-point knob standing on the bottom and lifted: its centre is the fill's top.
    const double centreFromTop = 80 - c.lift - 4;
    EXPECT_DOUBLE_EQ(centreFromTop, 80 - c.fillHeight) << c.name;
  }
  EXPECT_EQ(CompactSliderScale::knobDiameter(false), 8);
  EXPECT_EQ(CompactSliderScale::knobDiameter(true), 10);
  // The slider column's height is pinned as the sum 10 + 3 + 80 + 3 + 9 = 105.
  EXPECT_EQ(kSliderColumnHeight, 10 + 3 + 80 + 3 + 9);
}

}  // namespace
}  // namespace cw::test
