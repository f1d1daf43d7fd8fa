/*
 * Checks the control panels toggle: the look function over all four combinations of visibility and
 * hover, and that toggleControlPanels flips the model's value and stores it under
 * "cw.controlPanelsVisible".
 */
#include "app/panels/ControlPanelsToggleModel.h"

#include <gtest/gtest.h>

#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

TEST(ControlPanelsToggleModel, LookByVisibilityAndHover) {
  const RGBAColor white{1, 1, 1, 1};
  // Visibility picks the symbol and help text; hover picks the colours: idle is white at 0.6 on a
  // clear square, hovered is full white on a 0.15 white square.
  EXPECT_EQ(controlPanelsToggleModel(true, false),
            (ControlPanelsToggleModel{"lightswitch.on", "Hide control panels", {1, 1, 1, 0.6}, {0, 0, 0, 0}}));
  EXPECT_EQ(controlPanelsToggleModel(true, true),
            (ControlPanelsToggleModel{"lightswitch.on", "Hide control panels", white, {1, 1, 1, 0.15}}));
  EXPECT_EQ(controlPanelsToggleModel(false, false),
            (ControlPanelsToggleModel{"lightswitch.off", "Show control panels", {1, 1, 1, 0.6}, {0, 0, 0, 0}}));
  EXPECT_EQ(controlPanelsToggleModel(false, true),
            (ControlPanelsToggleModel{"lightswitch.off", "Show control panels", white, {1, 1, 1, 0.15}}));
}

TEST(ControlPanelsToggleModel, ClickFlipsAndStores) {
  ModelRig rig;
  // The model from ModelRig starts with the panels visible.
  ASSERT_TRUE(rig.model->controlPanelsVisible()());
  toggleControlPanels(*rig.model);
  EXPECT_FALSE(rig.model->controlPanelsVisible()());
  EXPECT_EQ(rig.prefs->boolValue("cw.controlPanelsVisible"), false);
  // After a flip, the look built from the model's value shows the off switch.
  EXPECT_EQ(controlPanelsToggleModel(rig.model->controlPanelsVisible()(), false).symbol, "lightswitch.off");
  toggleControlPanels(*rig.model);
  EXPECT_EQ(rig.prefs->boolValue("cw.controlPanelsVisible"), true);
}

}  // namespace
}  // namespace cw::test
