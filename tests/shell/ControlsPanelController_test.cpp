/*
 * Checks where the controls panel goes and how it shows and hides, using a panel rig with set
 * screens and a virtual main queue. The panel is always 248 by 36 at the top of the screen, 6 px
 * left of the teleprompter. Placement is redone when the teleprompter's size, the selected
 * display, the screen layout or the notch mode changes. Hiding is a 0.25 s fade on the rig's
 * scheduler.
 */
#include "app/shell/ControlsPanelController.h"

#include <gtest/gtest.h>

#include "app/shell/ControlsPanelView.h"
#include "tests/shell/detail/PanelRig.h"

namespace cw::test {
namespace {

TEST(ControlsPanelController, SitsLeftOfTheTeleprompterAtTheTopOfTheScreen) {
  struct Case {
    const char* name;
    ScreenInfo screen;
    double width;
    Rect frame;
  };
  // The panel's right edge is 6 px left of the teleprompter's left edge, which is the screen
  // centre minus half the teleprompter's width. With housing, 800 - 250 - 6 - 248 = 296; a
  // 640-wide teleprompter takes 70 px more, giving 226.
  const Case cases[] = {
      {"housing", housingScreen(), 500, {296, 0, 248, 36}},  // 800 - 250 - 6 - 248
      {"housing, wider", housingScreen(), 640, {226, 0, 248, 36}},
      {"no housing", FakeScreenProvider::plain(1440, 900), 500, {216, 0, 248, 36}},  // 720 - 504
  };
  for (const Case& c : cases) {
    PanelRig rig(c.screen);
    ControlsPanelController controller(rig.panelServices(), rig.floatingPanel());
    // The teleprompter size is set after the controller exists, so the frame checked is the one
    // recomputed on that change.
    rig.setPanelSize(c.width, 120);
    EXPECT_EQ(controller.panel().frame(), c.frame) << c.name;
    controller.show();  // a hidden window gets its resize on show
    EXPECT_EQ(controller.view().size(), QSize(248, 36)) << c.name;
  }
}

TEST(ControlsPanelController, FollowsTheDisplayTheScreensAndTheNotchMode) {
  PanelRig rig;
  // A second screen 1920 wide starting at x 1600 has its centre at 2560, so the panel lands at
  // 2560 - 250 - 254 = 2056.
  rig.screens.screenList.push_back(FakeScreenProvider::plain(1920, 1080, 2));
  rig.screens.screenList.back().frame = {1600, 0, 1920, 1080};
  ControlsPanelController controller(rig.panelServices(), rig.floatingPanel());
  rig.setPanelSize(500, 120);
  rig.model->setSelectedDisplayID(2);
  rig.settle();
  EXPECT_EQ(controller.panel().frame(), (Rect{2056, 0, 248, 36}));  // 2560 - 250 - 254
  std::vector<ScreenInfo> moved = rig.screens.screenList;
  moved[1].frame = {0, 1000, 1920, 1080};
  // Moving that screen to (0, 1000) re-places the panel at once: its centre is now 960, giving 960
  // - 504 = 456 at y 1000.
  rig.screens.setScreens(moved);
  EXPECT_EQ(controller.panel().frame(), (Rect{456, 1000, 248, 36}));
  // A placement made elsewhere is redone on a notch-mode change.
  controller.panel().setFrame({0, 0, 248, 36});
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.settle();
  EXPECT_EQ(controller.panel().frame(), (Rect{456, 1000, 248, 36}));
}

TEST(ControlsPanelController, ShowAndHideFadeOver025Seconds) {
  PanelRig rig;
  ControlsPanelController controller(rig.panelServices(), rig.floatingPanel());
  rig.settle();
  PanelWindow& panel = controller.panel();
  EXPECT_FALSE(panel.isOrderedIn());
  // Showing is immediate and fully opaque. Hiding leaves the panel ordered in at 0.2 s and out at
  // 0.25 s, with alpha set back to 1 for the next show.
  controller.show();
  EXPECT_TRUE(panel.isOrderedIn());
  EXPECT_EQ(panel.alpha(), 1.0);
  controller.hide();
  rig.main.advance(secs(0.2));
  EXPECT_TRUE(panel.isOrderedIn());
  rig.main.advance(secs(0.05));
  EXPECT_FALSE(panel.isOrderedIn());
  EXPECT_EQ(panel.alpha(), 1.0);
}

}  // namespace
}  // namespace cw::test
