/*
 * Checks VideoProcessor::Snapshot in three ways. A default snapshot holds neutral values. One
 * built from a CameraEnhancementModel carries the model's seven values narrowed to float. Doubles
 * beyond float range come through as signed infinity, and NaN stays NaN.
 */
#include "app/capture/VideoProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/capture/CameraEnhancementModel.h"

namespace cw::test {
namespace {

TEST(VideoProcessorSnapshot, DefaultIsNeutral) {
  VideoProcessor::Snapshot s;
  EXPECT_EQ(s.brightness, 0.0f);
  EXPECT_EQ(s.contrast, 1.0f);
  EXPECT_EQ(s.saturation, 1.0f);
  EXPECT_EQ(s.temperature, 0.0f);
  EXPECT_EQ(s.skinSmoothing, 0.0f);
  EXPECT_EQ(s.sharpening, 0.0f);
  EXPECT_EQ(s.vignette, 0.0f);
}

TEST(VideoProcessorSnapshot, CopiesTheSevenValuesInSinglePrecision) {
  auto prefs = Preferences::inMemory();
  CameraEnhancementModel m(*prefs);
  m.setPreset(CameraPreset::studio);
  m.setVignette(0.3);
  // The studio preset supplies six of the expected values; setVignette changes only vignette, so
  // that one reads 0.3.
  VideoProcessor::Snapshot s(m);
  // Exact equality holds because both sides are the same double rounded to the nearest float.
  EXPECT_EQ(s.brightness, 0.15f);
  EXPECT_EQ(s.contrast, 1.1f);
  EXPECT_EQ(s.saturation, 1.15f);
  EXPECT_EQ(s.temperature, 0.1f);
  EXPECT_EQ(s.skinSmoothing, 0.4f);
  EXPECT_EQ(s.sharpening, 0.25f);
  EXPECT_EQ(s.vignette, 0.3f);
}

TEST(VideoProcessorSnapshot, ValuesBeyondSinglePrecisionBecomeInfinite) {
  auto prefs = Preferences::inMemory();
  CameraEnhancementModel m(*prefs);
  // 1e300 and -1e300 lie far past float's largest finite value, and the test expects them to
  // become infinity with their sign kept.
  m.setBrightness(1e300);
  m.setContrast(-1e300);
  m.setSaturation(std::nan(""));
  VideoProcessor::Snapshot s(m);
  EXPECT_EQ(s.brightness, std::numeric_limits<float>::infinity());
  EXPECT_EQ(s.contrast, -std::numeric_limits<float>::infinity());
  // NaN never compares equal, so isnan is checked instead of EXPECT_EQ.
  EXPECT_TRUE(std::isnan(s.saturation));
}

}  // namespace
}  // namespace cw::test
