/*
 * Checks ControlsPanelController, which places a floating 248 x 36 controls bar 6 points left of
 * the teleprompter on the selected display. It redoes the placement when the panel size, the
 * selected display, the screen list or the notch mode changes. It also cuts the window to the
 * flared outline, and fades the window out over 0.25 seconds on hide. The tests drive it through a
 * rig whose main queue runs only when settled or advanced. They check that nothing is placed
 * without a screen, and that no queued work outlives the controller.
 */
#include "app/panels/qt/ControlsPanelController.h"

#include <gtest/gtest.h>

#include "app/panels/qt/ControlsPanelView.h"
#include "tests/panels/qt/detail/PanelRig.h"

namespace cw::test {
namespace {

// x is the housing centre less half the teleprompter width, less the 6-point gap and the bar's 248
// width: 800 - 320 - 254 = 226 for width 640, and 720 - 504 = 216 on a plain 1440 display.
TEST(ControlsPanelController, SitsLeftOfTheTeleprompterAtTheTopOfTheScreen) {
  struct Case {
    const char* name;
    ScreenInfo screen;
    double width;
    Rect frame;
  };
  const Case cases[] = {
      {"housing", housingScreen(), 500, {296, 0, 248, 36}},  // 800 - 250 - 6 - 248
      {"housing, wider", housingScreen(), 640, {226, 0, 248, 36}},
      {"no housing", FakeScreenProvider::plain(1440, 900), 500, {216, 0, 248, 36}},  // 720 - 504
  };
  for (const Case& c : cases) {
    PanelRig rig(c.screen);
    ControlsPanelController controller(rig.panelServices(), rig.floatingPanel());
    rig.setPanelSize(c.width, 120);
    EXPECT_EQ(controller.panel().frame(), c.frame) << c.name;
    controller.show();  // a hidden window gets its resize on show
    EXPECT_EQ(controller.view().size(), QSize(248, 36)) << c.name;
  }
}

// After the second display moves to (0, 1000), its centre is 960, so the bar lands at 960 - 504 =
// 456 with y 1000. A frame set by hand is overwritten when the notch mode changes.
TEST(ControlsPanelController, FollowsTheDisplayTheScreensAndTheNotchMode) {
  PanelRig rig;
  rig.screens.screenList.push_back(FakeScreenProvider::plain(1920, 1080, 2));
  rig.screens.screenList.back().frame = {1600, 0, 1920, 1080};
  ControlsPanelController controller(rig.panelServices(), rig.floatingPanel());
  rig.setPanelSize(500, 120);
  rig.model->setSelectedDisplayID(2);
  rig.settle();
  EXPECT_EQ(controller.panel().frame(), (Rect{2056, 0, 248, 36}));  // 2560 - 250 - 254
  std::vector<ScreenInfo> moved = rig.screens.screenList;
  moved[1].frame = {0, 1000, 1920, 1080};
  rig.screens.setScreens(moved);
  EXPECT_EQ(controller.panel().frame(), (Rect{456, 1000, 248, 36}));
  // A placement made elsewhere is redone on a notch-mode change.
  controller.panel().setFrame({0, 0, 248, 36});
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.settle();
  EXPECT_EQ(controller.panel().frame(), (Rect{456, 1000, 248, 36}));
}

// The window stays ordered in until the full 0.25 seconds have passed. Its alpha is back to 1 once
// it is ordered out, so the next show starts opaque.
TEST(ControlsPanelController, ShowAndHideFadeOver025Seconds) {
  PanelRig rig;
  ControlsPanelController controller(rig.panelServices(), rig.floatingPanel());
  rig.settle();
  PanelWindow& panel = controller.panel();
  EXPECT_FALSE(panel.isOrderedIn());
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

// The cases are points inside and outside the outline, which has a flare of 14 and a bottom radius
// of 12. Clearing the mask and then changing the screens shows that each re-placement sets a fresh
// mask.
TEST(ControlsPanelController, TheWindowIsCutToTheFlaredBar) {
  PanelRig rig;
  ControlsPanelController controller(rig.panelServices(), rig.floatingPanel());
  rig.setPanelSize(500, 120);  // 248 x 36: body 14 to 234, bottom radius 12
  const QRegion mask = controller.panel().mask();
  ASSERT_FALSE(mask.isEmpty());
  struct Case {
    int x, y;
    bool inside;
  };
  const Case cases[] = {
      {124, 0, true},  {6, 0, true},    {241, 0, true},    // the top row reaches into both flares
      {124, 20, true}, {15, 20, true},  {232, 20, true},   // the body
      {124, 35, true},                                     // its bottom edge
      {5, 25, false},  {242, 25, false},                   // beside the body, under the flares
      {10, 8, false},  {237, 8, false},                    // inside the flares' curves
      {15, 35, false}, {232, 35, false},                   // the rounded bottom corners
  };
  for (const Case& c : cases) EXPECT_EQ(mask.contains(QPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
  // Re-placed on another display, the mask is renewed with the frame.
  controller.panel().clearMask();
  rig.screens.setScreens({FakeScreenProvider::plain(1440, 900)});
  EXPECT_FALSE(controller.panel().mask().isEmpty());
  EXPECT_FALSE(controller.panel().mask().contains(QPoint(5, 25)));
}

// Every trigger is fired while the screen list is empty. None of them may move the frame or set a
// mask, and the first screen to arrive places the bar right away.
TEST(ControlsPanelController, WithoutAnyScreenNothingIsPlacedUntilOneComes) {
  PanelRig rig;
  rig.screens.screenList.clear();
  std::unique_ptr<PanelWindow> window = rig.floatingPanel();
  const Rect before = window->frame();
  ControlsPanelController controller(rig.panelServices(), std::move(window));
  rig.setPanelSize(500, 120);
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.model->setSelectedDisplayID(7);
  rig.settle();
  rig.screens.setScreens({});
  controller.show();
  controller.hide();
  rig.main.advance(secs(0.3));
  EXPECT_EQ(controller.panel().frame(), before);
  EXPECT_TRUE(controller.panel().mask().isEmpty());
  rig.screens.setScreens({housingScreen(7)});
  EXPECT_EQ(controller.panel().frame(), (Rect{296, 0, 248, 36}));
}

// Changes made while the fade and the deliveries are still pending must leave nothing queued once
// the controller is destroyed.
TEST(ControlsPanelController, NothingRunsOnceTheControllerIsGone) {
  PanelRig rig;
  auto controller = std::make_unique<ControlsPanelController>(rig.panelServices(), rig.floatingPanel());
  rig.settle();
  controller->show();
  controller->hide();  // its fade under way
  rig.main.advance(secs(0.1));
  rig.model->setNotchPanelWidth(600);  // deliveries queued
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.model->setSelectedDisplayID(1);
  controller.reset();
  rig.main.advance(secs(1));
  rig.screens.setScreens(rig.screens.screenList);
  rig.model->setNotchPanelWidth(640);
  rig.settle();
  EXPECT_EQ(rig.main.pendingCount(), 0u);
}

}  // namespace
}  // namespace cw::test
