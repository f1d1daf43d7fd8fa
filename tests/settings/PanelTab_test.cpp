// The Panel tab's slider conversions, row visibility and display choices.
#include <gtest/gtest.h>

#include <cmath>

#include "app/settings/PanelSliders.h"
#include "app/settings/PanelTabRows.h"
#include "app/settings/ValueFormat.h"
#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

// The top fade maps 0.2..0.8 linearly onto 0..100, so 0.62 gives (0.62 - 0.2) / 0.6 * 100 = 70.
// The script fade runs reversed through 1.05 - start, so 0.4 gives 0.65, which shows as (0.65 -
// 0.1) / 0.85 * 100 ≈ 64.7, read as 65%.
TEST(PanelSliders, FadesAtTheirDefaultsAndEnds) {
  EXPECT_EQ(formatValue("%.0f%%", fadeSizeSlider(0.62)), "70%");
  EXPECT_NEAR(fadeSizeSlider(0.2), 0, 1e-12);
  EXPECT_NEAR(fadeSizeSlider(0.8), 100, 1e-12);
  EXPECT_DOUBLE_EQ(topFadeSizeFor(0), 0.2);
  EXPECT_DOUBLE_EQ(topFadeSizeFor(100), 0.8);
  EXPECT_NEAR(scriptFadeSlider(0.4), 0.65, 1e-12);
  EXPECT_EQ(formatValue("%.0f%%", scriptFadeShown(scriptFadeSlider(0.4))), "65%");
  EXPECT_NEAR(scriptFadeShown(0.1), 0, 1e-12);
  EXPECT_NEAR(scriptFadeShown(0.95), 100, 1e-12);
  EXPECT_NEAR(bottomFadeStartFor(0.1), 0.95, 1e-12);
  EXPECT_NEAR(bottomFadeStartFor(0.95), 0.1, 1e-12);
}

// The ends must be the range's ends exactly: 1.05 - 0.1 would store 0.9500000000000001 and
// read back as "-0%".
TEST(PanelSliders, ScriptFadeEndsAreExactAndNeverReadMinusZero) {
  // The ends are compared exactly. Starts just past either end, or beyond the range, read as 0% or
  // 100%, and NaN reads as 100%.
  EXPECT_EQ(bottomFadeStartFor(0.1), 0.95);
  EXPECT_EQ(bottomFadeStartFor(0.95), 0.1);
  EXPECT_EQ(scriptFadeSlider(0.95), 0.1);
  EXPECT_EQ(scriptFadeSlider(0.1), 0.95);
  struct Case {
    double bottomFadeStart;
    const char* text;
  } cases[] = {{0.95, "0%"}, {0.9500000000000001, "0%"}, {0.1, "100%"}, {0.09999999999999998, "100%"},
               {0.4, "65%"}, {1.2, "0%"}, {std::nan(""), "100%"}};
  for (const Case& c : cases)
    EXPECT_EQ(formatValue("%.0f%%", scriptFadeShown(scriptFadeSlider(c.bottomFadeStart))), c.text) << c.bottomFadeStart;
}

// Slider 0 gives housing + 34, so 185 gives 219 and 312 gives 346. Slider 90 gives 0.65 of the
// screen width, 982.8 on 1512, and 45 lands halfway between. widthSlider inverts panelWidthFor.
TEST(PanelSliders, WidthAndHeightEnds) {
  struct Case {
    double screenWidth, housing, slider, width;
  } cases[] = {
      {1512, 185, 0, 219}, {1512, 185, 90, 0.65 * 1512}, {1512, 312, 0, 346}, {1512, 312, 45, 346 + (982.8 - 346) / 2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(panelWidthFor(c.slider, c.screenWidth, c.housing), c.width, 1e-9) << c.slider;
    EXPECT_NEAR(widthSlider(c.width, c.screenWidth, c.housing), c.slider, 1e-9) << c.width;
  }
  // Height runs from 80 at slider 0 to 0.95 of the screen height at 95. On an 84-point screen,
  // 0.95 * 84 = 79.8 is below 80, so there is no span and the slider reads 0.
  EXPECT_DOUBLE_EQ(panelHeightFor(0, 900), 80);
  EXPECT_DOUBLE_EQ(panelHeightFor(95, 900), 0.95 * 900);
  EXPECT_NEAR(heightSlider(0.95 * 900, 900), 95, 1e-9);
  EXPECT_EQ(heightSlider(100, 84), 0) << "no span";
}

// On a 300-wide screen, 0.65 * 300 = 195 does not exceed housing + 34, so every slider value
// stores the minimum width and the slider shows 0.
TEST(PanelSliders, ANarrowScreenShowsZeroAndEndsAtTheMinimumWidth) {
  ModelRig rig;
  rig.screens.setScreens({FakeScreenProvider::plain(300, 600)});
  const double housing = rig.model->notchGeometry().width;
  EXPECT_LE(0.65 * 300, housing + 34);
  EXPECT_EQ(widthSlider(rig.model->notchPanelWidth()(), 300, housing), 0);
  for (double v : {0.0, 45.0, 90.0}) {
    rig.model->setNotchPanelWidth(panelWidthFor(v, 300, housing));
    EXPECT_DOUBLE_EQ(rig.model->notchPanelWidth()(), housing + 34) << v;
  }
}

// An unknown permission with the eyeline on shows the eyeline sliders but not the warning; only
// denied adds the warning.
TEST(PanelTabRows, VisibilityTable) {
  using P = RecordingModel::PermissionStatus;
  struct Case {
    PanelRowInputs in;
    PanelRows rows;
  } cases[] = {
      // No housing: no notch switch, click-through even in notch mode.
      {{false, true, false, P::granted}, {false, false, false, true}},
      {{false, false, false, P::granted}, {false, false, false, true}},
      // A housing and notch mode: click-through hidden.
      {{true, true, false, P::granted}, {true, false, false, false}},
      {{true, false, false, P::granted}, {true, false, false, true}},
      // The eyeline sliders only while the eyeline is on; the warning only when denied.
      {{false, false, true, P::unknown}, {false, true, false, true}},
      {{false, false, true, P::denied}, {false, true, true, true}},
      {{false, false, false, P::denied}, {false, false, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(panelRows(c.in), c.rows);
}

// Choices follow the screens' frame x, not the order passed in, and always begin with Auto at id
// 0. The screen without a displayID also gets id 0.
TEST(PanelTabRows, DisplayChoicesStartWithAutoAndFollowPosition) {
  ScreenInfo right = FakeScreenProvider::plain(1920, 1080, 7);
  right.frame.x = 1440;
  right.localizedName = "Maker Wide 27";
  ScreenInfo left = FakeScreenProvider::withHousing(1440, 900, 200, 32, 3);
  ScreenInfo noID = FakeScreenProvider::plain(800, 600, 9);
  noID.frame.x = 4000;
  noID.displayID.reset();
  const std::vector<DisplayChoice> expected{
      {"Auto (Main Display)", 0}, {"Display 3", 3}, {"Maker Wide 27", 7}, {"Display 9", 0}};
  EXPECT_EQ(displayChoices({right, noID, left}), expected);
  EXPECT_EQ(displayChoices({}), (std::vector<DisplayChoice>{{"Auto (Main Display)", 0}}));
}

}  // namespace
}  // namespace cw::test
