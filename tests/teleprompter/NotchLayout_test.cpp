/*
 * Checks how notchRows splits a panel below its housing into a 3-point countdown strip, the script
 * area, a 4-point gap and a 36-point control bar, with the script area floored at zero height.
 */
#include "app/teleprompter/NotchLayout.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

TEST(NotchLayout, RowsUnderA32PointHousing) {
  NotchRows r = notchRows({600, 150}, 32);
  EXPECT_EQ(r.housingBand, (Rect{0, 0, 600, 32}));
  EXPECT_EQ(r.countdownStrip, (Rect{0, 32, 600, 3}));
  EXPECT_EQ(r.scriptArea, (Rect{0, 35, 600, 75}));  // 150 - 32 - 43
  EXPECT_EQ(r.controlBar, (Rect{0, 114, 600, 36}));  // 4 points below the script, ends at the bottom
}

TEST(NotchLayout, PanelLowerThanTheHousingPlus43LeavesNoScriptArea) {
  NotchRows r = notchRows({600, 60}, 32);
  EXPECT_EQ(r.scriptArea.height, 0);
  // The 43 points are the 3-point strip, the 4-point gap and the 36-point bar, so 75 − 32 − 43 is
  // exactly 0 and 76 leaves 1.
  EXPECT_EQ(notchRows({600, 75}, 32).scriptArea.height, 0);
  EXPECT_EQ(notchRows({600, 76}, 32).scriptArea.height, 1);
}

}  // namespace
}  // namespace cw::test
