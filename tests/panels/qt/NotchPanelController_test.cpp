/*
 * Exercises the overlay panel that hangs from the top edge: where it is placed over the housing or
 * the screen, how resizes are throttled, how show and hide fade, that click-through never applies,
 * how it waits for screens, and that it goes quiet once destroyed. Each case builds the controller
 * on a PanelRig, drives the rig's model, screens and virtual main queue, then reads the
 * PanelWindow's frame, alpha and ordering. Model changes reach the controller through queued work,
 * so each check comes after rig.settle() or rig.main.advance().
 */
#include "app/panels/qt/NotchPanelController.h"

#include <gtest/gtest.h>

#include "app/teleprompter/qt/NotchTeleprompterView.h"
#include "tests/panels/qt/detail/PanelRig.h"

namespace cw::test {
namespace {

class NotchPanelControllerTest : public ::testing::Test {
 protected:
  PanelRig rig;
  std::unique_ptr<NotchPanelController> controller;

  // Tests that change the rig's screens or model first call make() afterwards, so the controller
  // starts from that setup; the settle lets its first deliveries run.
  void make() {
    controller = std::make_unique<NotchPanelController>(rig.panelServices(), rig.overlayPanel());
    rig.settle();
  }
  [[nodiscard]] PanelWindow& panel() const { return controller->panel(); }
};

TEST_F(NotchPanelControllerTest, HangsFromTheTopCentredOnTheHousingAtExactlyThePanelSize) {
  make();
  rig.setPanelSize(400, 120);
  rig.main.advance(secs(0.02));  // the size's throttle window
  // The panel is centred on the housing of the rig's default screen, whose centre is x 800: 800 -
  // 400 / 2 = 600.
  EXPECT_EQ(panel().frame(), (Rect{600, 0, 400, 120}));
  EXPECT_EQ(panel().kind(), PanelWindow::Kind::overlay);
  controller->show();  // a hidden window gets its resize on show
  EXPECT_EQ(controller->view().size(), QSize(400, 120));
  EXPECT_EQ(controller->view().shape().topCornerRadius, 19);
  EXPECT_EQ(controller->view().shape().bottomCornerRadius, 24);
}

TEST(NotchPanelControllerPlain, WithoutAuxiliaryAreasItIsCentredOnTheFrame) {
  PanelRig rig(FakeScreenProvider::plain(1440, 900));
  NotchPanelController controller(rig.panelServices(), rig.overlayPanel());
  rig.setPanelSize(400, 120);
  // With no auxiliary areas the screen frame's own centre is used: (1440 - 400) / 2 = 520.
  EXPECT_EQ(controller.panel().frame(), (Rect{520, 0, 400, 120}));
}

TEST_F(NotchPanelControllerTest, ASizeDragIsFollowedAtMostOncePer16MsEndingAtTheLastSize) {
  make();
  rig.setPanelSize(400, 120);
  rig.main.advance(secs(0.05));  // the throttle's window closes
  rig.model->setNotchPanelWidth(410);
  rig.settle();
  EXPECT_EQ(panel().frame().width, 410) << "the first change of a burst goes through at once";
  rig.model->setNotchPanelWidth(420);
  rig.model->setNotchPanelWidth(430);
  // Three changes inside the open window collapse into a single delivery of the latest width and
  // height.
  rig.model->setNotchPanelHeight(130);
  rig.settle();
  EXPECT_EQ(panel().frame().width, 410) << "held back within 16 ms";
  rig.main.advance(secs(0.017));
  // After 17 ms the held-back change lands with the last values: x = 800 - 430 / 2 = 585, height
  // 130.
  EXPECT_EQ(panel().frame(), (Rect{585, 0, 430, 130}));
}

TEST_F(NotchPanelControllerTest, FollowsTheDisplayAndTheScreens) {
  // A second screen with id 2, placed to the right of the first at x 1600.
  rig.screens.screenList.push_back(FakeScreenProvider::plain(1920, 1080, 2));
  rig.screens.screenList.back().frame = {1600, 0, 1920, 1080};
  make();
  rig.setPanelSize(400, 120);
  rig.main.advance(secs(0.02));
  rig.model->setSelectedDisplayID(2);
  rig.settle();
  // Centred on screen 2: 1600 + 1920 / 2 - 400 / 2 = 2360.
  EXPECT_EQ(panel().frame(), (Rect{2360, 0, 400, 120}));
  std::vector<ScreenInfo> moved = rig.screens.screenList;
  moved[1].frame = {0, 1000, 1920, 1080};
  rig.screens.setScreens(moved);
  // A screen change re-places the panel with no settle or advance: 960 - 200 = 760, at the moved
  // screen's top, y 1000.
  EXPECT_EQ(panel().frame(), (Rect{760, 1000, 400, 120}));
}

TEST_F(NotchPanelControllerTest, EveryShowFadesInFromZeroOver035Seconds) {
  make();
  controller->show();
  EXPECT_TRUE(panel().isOrderedIn());
  // The panel is ordered in first and then fades from alpha 0, so it never flashes at full alpha.
  EXPECT_EQ(panel().alpha(), 0.0);
  rig.main.advance(secs(0.3));
  EXPECT_LT(panel().alpha(), 1.0);
  rig.main.advance(secs(0.05));
  // The fade ends at exactly 0.35 s.
  EXPECT_EQ(panel().alpha(), 1.0);
  controller->show();  // already shown: it blinks
  EXPECT_EQ(panel().alpha(), 0.0);
  rig.main.advance(secs(0.35));
  EXPECT_EQ(panel().alpha(), 1.0);

  controller->hide();
  rig.main.advance(secs(0.3));
  // The fade-out keeps the window ordered in until its 0.35 s are up.
  EXPECT_TRUE(panel().isOrderedIn());
  rig.main.advance(secs(0.05));
  EXPECT_FALSE(panel().isOrderedIn());
  // Once the panel is ordered out, alpha reads 1.0 again, not the faded-out value.
  EXPECT_EQ(panel().alpha(), 1.0);
}

TEST_F(NotchPanelControllerTest, AShowDuringTheHideKeepsThePanelShown) {
  make();
  controller->show();
  rig.main.advance(secs(0.35));
  controller->hide();
  rig.main.advance(secs(0.2));
  // This show comes 0.2 s into the 0.35 s fade-out; the ongoing hide must not order the panel out
  // later.
  controller->show();
  rig.main.advance(secs(1));
  EXPECT_TRUE(panel().isOrderedIn());
  EXPECT_EQ(panel().alpha(), 1.0);
}

TEST_F(NotchPanelControllerTest, ClickThroughNeverAppliesToIt) {
  // Set before construction as well as toggled afterwards, so the initial value and later changes
  // are both checked.
  rig.model->setClickThrough(true);
  make();
  EXPECT_FALSE(panel().isClickThrough());
  rig.model->setClickThrough(false);
  rig.model->setClickThrough(true);
  rig.settle();
  EXPECT_FALSE(panel().isClickThrough());
}

TEST(NotchPanelControllerWithoutScreens, NothingIsPlacedUntilAScreenComes) {
  PanelRig rig;
  // No screens at construction, and an empty list delivered later, must leave the frame as it was
  // made.
  rig.screens.screenList.clear();
  std::unique_ptr<PanelWindow> window = rig.overlayPanel();
  const Rect before = window->frame();
  NotchPanelController controller(rig.panelServices(), std::move(window));
  rig.setPanelSize(400, 120);
  rig.model->setSelectedDisplayID(3);
  rig.main.advance(secs(0.05));
  rig.screens.setScreens({});
  controller.show();
  rig.main.advance(secs(0.4));
  EXPECT_EQ(controller.panel().frame(), before);
  rig.screens.setScreens({housingScreen()});
  // The first screen to arrive places the panel from the size set earlier, with no further
  // advance.
  EXPECT_EQ(controller.panel().frame(), (Rect{600, 0, 400, 120}));
}

TEST_F(NotchPanelControllerTest, NothingRunsOnceTheControllerIsGone) {
  make();
  rig.setPanelSize(400, 120);
  rig.main.advance(secs(0.05));
  rig.model->setNotchPanelWidth(410);  // goes through, opening the throttle's window
  rig.settle();
  rig.model->setNotchPanelWidth(420);  // held back: the throttle's timer is pending
  rig.model->setSelectedDisplayID(1);  // a delivery queued
  controller->show();                  // a fade under way
  rig.main.advance(secs(0.005));
  // Guards the final check: work must be pending when the controller is reset, or a count of zero
  // would prove nothing.
  ASSERT_GT(rig.main.pendingCount(), 0u);
  controller.reset();
  rig.main.advance(secs(1));
  // Screen, model and clock events after the reset must schedule no new work.
  rig.screens.setScreens(rig.screens.screenList);
  rig.model->setNotchPanelWidth(430);
  rig.settle();
  rig.main.advance(secs(0.05));
  EXPECT_EQ(rig.main.pendingCount(), 0u);
}

}  // namespace
}  // namespace cw::test
