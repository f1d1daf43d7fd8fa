/*
 * Checks how teleprompterLayers turns LayerInputs and a view size into opacities, fades and an
 * eyeline preview rectangle, along with countdownBarWidth and the copying of model settings into
 * LayerInputs.
 */
#include "app/teleprompter/TeleprompterLayers.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

// Eyeline opacities and bottom fade are fixed, so each test varies only the eyeline switch,
// background opacity and top fade.
LayerInputs inputs(bool eyeline, double opacity, double fadeOpacity, double fadeSize) {
  LayerInputs in;
  in.eyelineEnabled = eyeline;
  in.opacity = opacity;
  in.eyelineOpacity = 0.75;
  in.eyelineCameraOpacity = 0.9;
  in.topFadeOpacity = fadeOpacity;
  in.topFadeSize = fadeSize;
  in.bottomFadeStart = 0.4;
  return in;
}

// With the eyeline on, the background is forced opaque, the preview is the view inset 14 points on
// every side (400 × 200 gives 372 × 172) and the text takes the eyeline opacity.
TEST(TeleprompterLayers, EyelineMakesTheBackgroundOpaqueAndDimsTheText) {
  auto on = teleprompterLayers(inputs(true, 0.5, 0, 0), {400, 200});
  EXPECT_EQ(on.backgroundOpacity, 1);
  ASSERT_TRUE(on.eyelinePreview);
  EXPECT_EQ(*on.eyelinePreview, (Rect{14, 14, 372, 172}));
  EXPECT_EQ(on.eyelineCameraOpacity, 0.9);
  EXPECT_EQ(on.textOpacity, 0.75);

  auto off = teleprompterLayers(inputs(false, 0.5, 0, 0), {400, 200});
  EXPECT_EQ(off.backgroundOpacity, 0.5);
  EXPECT_FALSE(off.eyelinePreview);
  EXPECT_EQ(off.textOpacity, 1);
  EXPECT_EQ(off.bottomFadeStart, 0.4);
}

TEST(TeleprompterLayers, TopFadeOnlyWithOpacityAndSize) {
  // The fade height is topFadeSize times the view height, 0.62 × 200 = 124, and there is none when
  // either the fade opacity or the size is 0.
  EXPECT_EQ(teleprompterLayers(inputs(false, 1, 1, 0.62), {400, 200}).topFadeHeight, 124);
  EXPECT_FALSE(teleprompterLayers(inputs(false, 1, 0, 0.62), {400, 200}).topFadeHeight);
  EXPECT_FALSE(teleprompterLayers(inputs(false, 1, 1, 0), {400, 200}).topFadeHeight);
}

TEST(TeleprompterLayers, EyelineInATinyView) {
  auto l = teleprompterLayers(inputs(true, 1, 0, 0), {20, 10});
  EXPECT_EQ(*l.eyelinePreview, (Rect{14, 14, 0, 0}));
}

TEST(TeleprompterLayers, CountdownBarWidth) {
  // The width is the fraction clamped to [0, 1] times the strip width, so infinity fills the strip
  // and NaN leaves it empty.
  EXPECT_DOUBLE_EQ(countdownBarWidth(0.75, 400), 300);
  EXPECT_DOUBLE_EQ(countdownBarWidth(0, 400), 0);
  EXPECT_DOUBLE_EQ(countdownBarWidth(1.5, 400), 400);  // cut off at the strip's end
  EXPECT_DOUBLE_EQ(countdownBarWidth(std::numeric_limits<double>::infinity(), 400), 400);
  EXPECT_DOUBLE_EQ(countdownBarWidth(std::numeric_limits<double>::quiet_NaN(), 400), 0);
}

TEST(TeleprompterLayers, InputsFollowTheModel) {
  ModelRig rig;
  rig.model->setOpacity(0.3);
  rig.model->setEyelineEnabled(true);
  LayerInputs in = LayerInputs::of(*rig.model);
  EXPECT_TRUE(in.eyelineEnabled);
  EXPECT_EQ(in.opacity, 0.3);
  EXPECT_EQ(in.bottomFadeStart, rig.model->bottomFadeStart()());
  EXPECT_EQ(in.topFadeSize, rig.model->topFadeSize()());
}

}  // namespace
}  // namespace cw::test
