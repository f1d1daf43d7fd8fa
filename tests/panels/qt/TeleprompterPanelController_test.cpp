/*
 * Checks the teleprompter panel controller against a PanelRig whose fake screen is 1600 wide, with
 * a 120 x 32 housing centred at x 800. Most tests build the controller through make(), change the
 * teleprompter model, then call settle() so the deliveries queued on the virtual main queue reach
 * the panel before its frame, mask, border or content is read. Timing checks advance that queue's
 * clock by hand, so fades are seen at exact moments. A few tests build their own rig, to start
 * with a plain screen or with no screen at all.
 */
#include "app/panels/qt/TeleprompterPanelController.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include <cmath>
#include <limits>

#include "app/panels/qt/OutlinedPanelContent.h"
#include "app/panels/qt/PanelResizeHandle.h"
#include "app/teleprompter/qt/PanelStatusBar.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "tests/panels/qt/detail/PanelRig.h"

namespace cw::test {
namespace {

class TeleprompterPanelControllerTest : public ::testing::Test {
 protected:
  PanelRig rig;
  std::unique_ptr<TeleprompterPanelController> controller;

  // Settling right after construction runs whatever the constructor queued on the main queue, so
  // every test starts from a placed panel.
  void make() {
    controller = std::make_unique<TeleprompterPanelController>(rig.panelServices(), rig.floatingPanel());
    rig.settle();
  }
  [[nodiscard]] PanelWindow& panel() const { return controller->panel(); }
};

TEST_F(TeleprompterPanelControllerTest, TheBodyHangsUnderTheHousingWithItsFlaresBeyond) {
  make();
  struct Case {
    double width, height;
    Rect frame;
  };
  // Each expected frame is centred under the housing at x 800 and is 28 shorter than the model's
  // height: 500 x 120 gives x 800 - 250 = 550 and height 92, and 640 wide gives 800 - 320 = 480.
  const Case cases[] = {
      {500, 120, {550, 0, 500, 92}},
      {500, 80, {550, 0, 500, 52}},   // the smallest height the model allows
      {500, 200, {550, 0, 500, 172}},
      {640, 150, {480, 0, 640, 122}},
  };
  for (const Case& c : cases) {
    rig.setPanelSize(c.width, c.height);
    EXPECT_EQ(panel().frame(), c.frame) << c.width << " x " << c.height;
  }
}

TEST(TeleprompterPanelControllerPlain, WithoutAHousingThePanelIsCentredOnTheFrame) {
  PanelRig rig(FakeScreenProvider::plain(1440, 900));
  TeleprompterPanelController controller(rig.panelServices(), rig.floatingPanel());
  rig.setPanelSize(500, 120);
  // With no housing the panel is centred on the screen instead: 1440 / 2 - 500 / 2 = 470, and the
  // height still drops from 120 to 92.
  EXPECT_EQ(controller.panel().frame(), (Rect{470, 0, 500, 92}));
}

TEST_F(TeleprompterPanelControllerTest, TheMaskCutsTheFlaresAndBottomCornersAway) {
  make();
  rig.setPanelSize(500, 120);  // 500 x 92: body 14 to 486, bottom radius 22
  const QRegion mask = panel().mask();
  ASSERT_FALSE(mask.isEmpty());
  struct Case {
    int x, y;
    bool inside;
  };
  // Points are in the window's own coordinates: x 6 and 493 lie outside the body's 14 to 486, so
  // they count only on row 0 where the flares are, and x 16 and 484 at row 90 are inside the
  // body's width but within the 22-point bottom radius.
  const Case cases[] = {
      {250, 0, true},   {6, 0, true},    {493, 0, true},   // the top row reaches into both flares
      {250, 46, true},  {16, 60, true},  {484, 60, true},  // the body
      {250, 91, true},                                     // its bottom edge
      {5, 60, false},   {495, 60, false},                  // beside the body, under the flares
      {10, 10, false},  {490, 10, false},                  // inside the flares' curves
      {16, 90, false},  {484, 90, false},                  // the rounded bottom corners
  };
  for (const Case& c : cases) EXPECT_EQ(mask.contains(QPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
  // The border follows the same outline.
  EXPECT_EQ(controller->content().borderPath().boundingRect(), QRectF(0, 0, 500, 92));
}

TEST_F(TeleprompterPanelControllerTest, TheMaskFollowsANewSize) {
  make();
  rig.setPanelSize(500, 120);
  // The second size replaces the first, and the checks pick points that only the new 600 x 172
  // outline covers.
  rig.setPanelSize(600, 200);
  EXPECT_TRUE(panel().mask().contains(QPoint(580, 100)));  // outside the old width
  EXPECT_TRUE(panel().mask().contains(QPoint(300, 170)));  // below the old height
  EXPECT_EQ(controller->content().borderPath().boundingRect(), QRectF(0, 0, 600, 172));
}

TEST(TeleprompterPanelBorder, AlphaFollowsTheOpacityUpTo022) {
  struct Case {
    double opacity, alpha;
  };
  // The cases fit a quarter of the opacity clamped to 0..0.22: 0.4 gives 0.1, 0.88 already reaches
  // the 0.22 cap, negatives and NaN give 0, and infinity stays at the cap.
  const Case cases[] = {{1, 0.22}, {0.88, 0.22}, {0.4, 0.1}, {0, 0}, {-1, 0},
                        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0.22}};
  for (const Case& c : cases)
    EXPECT_NEAR(TeleprompterPanelController::borderAlpha(c.opacity), c.alpha, 1e-12) << c.opacity;
}

TEST_F(TeleprompterPanelControllerTest, TheBorderIsRenewedWhenTheOpacityChanges) {
  make();
  rig.setPanelSize(500, 120);
  // The new opacity reaches the panel only after settle(), and the border must be rebuilt with it
  // while keeping the same outline.
  rig.model->setOpacity(0.4);
  rig.settle();
  const QColor c = controller->content().borderColor();
  // Only the RGB bits are compared, so the colour must be white whatever its alpha; the alpha
  // check allows one 8-bit step of rounding.
  EXPECT_EQ(c.rgb() & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NEAR(c.alphaF(), 0.1, 1.0 / 255);
  EXPECT_EQ(controller->content().borderPath().boundingRect(), QRectF(0, 0, 500, 92));
}

// Each resize corner answers across its handle's 44 points: on the masked window's body, and
// not under the control-panels button.
TEST_F(TeleprompterPanelControllerTest, EachResizeCornerAnswersAcrossItsWholeHandle) {
  make();
  rig.setPanelSize(500, 150);  // 500 x 122
  controller->show();
  // The handles' geometry is read only once the window is shown and exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel()));
  const QRegion mask = panel().mask();
  QWindow* window = panel().windowHandle();
  for (PanelResizeCorner corner : {PanelResizeCorner::bottomLeft, PanelResizeCorner::bottomRight}) {
    PanelResizeHandle& handle = controller->view().statusBar().handle(corner);
    // mapTo gives the handle's top-left in the panel's coordinates, the same space as the mask and
    // the mouse events sent to the window.
    const QRect area(handle.mapTo(&panel(), QPoint(0, 0)), handle.size());
    ASSERT_EQ(area.width(), 44);
    // Across the width at mid-height, and along the top edge.
    for (int y : {area.center().y(), area.top() + 2}) {
      // Stepping by 3 from one point inside the left edge to before the right edge samples 14
      // points across the 44-wide handle.
      for (int x = area.left() + 1; x < area.right(); x += 3) {
        const QPoint at(x, y);
        EXPECT_TRUE(mask.contains(at)) << x << "," << y << " lies outside the window's shape";
        // A press and release at the same point must start a drag yet move nothing, so the model's
        // width has to come back unchanged.
        const double before = rig.model->notchPanelWidth()();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        EXPECT_TRUE(handle.isDragging()) << static_cast<int>(corner) << " at " << x << "," << y;
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        EXPECT_EQ(rig.model->notchPanelWidth()(), before);
      }
    }
  }
}

TEST_F(TeleprompterPanelControllerTest, HostsTheTeleprompterViewUnderItsBorder) {
  make();
  // The panel holds the outlined border widget, which holds the teleprompter view, so the view
  // ends up with the frame's 500 x 92.
  EXPECT_EQ(panel().content(), &controller->content());
  EXPECT_EQ(controller->content().content(), &controller->view());
  rig.setPanelSize(500, 120);
  controller->show();  // a hidden window gets its resize on show
  EXPECT_EQ(controller->view().size(), QSize(500, 92));
}

TEST_F(TeleprompterPanelControllerTest, ClickThroughFollowsTheModel) {
  // Set before construction, this value must already hold when the controller is built, with no
  // settle needed.
  rig.model->setClickThrough(true);
  make();
  EXPECT_TRUE(panel().isClickThrough());
  rig.model->setClickThrough(false);
  rig.settle();
  EXPECT_FALSE(panel().isClickThrough());
  rig.model->setClickThrough(true);
  EXPECT_FALSE(panel().isClickThrough()) << "delivered on the main queue";
  rig.settle();
  EXPECT_TRUE(panel().isClickThrough());
}

TEST_F(TeleprompterPanelControllerTest, FollowsTheSelectedDisplayAndScreenChanges) {
  // Display 2 is 1920 x 1080 with no housing, placed just right of the 1600-wide first display.
  rig.screens.screenList.push_back(FakeScreenProvider::plain(1920, 1080, 2));
  rig.screens.screenList.back().frame = {1600, 0, 1920, 1080};
  make();
  rig.setPanelSize(500, 120);
  EXPECT_EQ(panel().frame(), (Rect{550, 0, 500, 92}));
  rig.model->setSelectedDisplayID(2);
  rig.settle();
  EXPECT_EQ(panel().frame(), (Rect{2310, 0, 500, 92}));  // 1600 + 960 - 250
  // The second display moves below the first: the screen observer re-places at once.
  std::vector<ScreenInfo> moved = rig.screens.screenList;
  moved[1].frame = {0, 1000, 1920, 1080};
  rig.screens.setScreens(moved);
  // No settle here: setScreens re-places the panel at once, and the new origin 0,1000 gives x 960
  // - 250 = 710 and y 1000.
  EXPECT_EQ(panel().frame(), (Rect{710, 1000, 500, 92}));
}

TEST_F(TeleprompterPanelControllerTest, ShowFadesOnlyAPanelCaughtInAFade) {
  make();
  ASSERT_FALSE(panel().isOrderedIn());
  controller->show();  // hidden at alpha 1: straight to the front
  EXPECT_TRUE(panel().isOrderedIn());
  EXPECT_EQ(panel().alpha(), 1.0);
  EXPECT_FALSE(panel().isFading());
  controller->show();  // already shown: the same
  EXPECT_FALSE(panel().isFading());

  controller->hide();
  // After 0.1 s of hiding, the panel is still ordered in with alpha below 1, so it is caught in a
  // fade.
  rig.main.advance(secs(0.1));
  EXPECT_TRUE(panel().isOrderedIn());
  EXPECT_LT(panel().alpha(), 1.0);
  controller->show();  // in the middle of the hide: fades in from 0
  EXPECT_EQ(panel().alpha(), 0.0);
  // 0.125 s into the fade-in the alpha is near half, which fits a fade of about 0.25 s, and
  // another 0.2 s leaves it at exactly 1.
  rig.main.advance(secs(0.125));
  EXPECT_NEAR(panel().alpha(), 0.5, 0.07);
  rig.main.advance(secs(0.2));
  EXPECT_EQ(panel().alpha(), 1.0);
  EXPECT_TRUE(panel().isOrderedIn()) << "the superseded hide never ordered it out";

  controller->hide();
  // A full 0.25 s lets the hide finish: the panel is ordered out with its alpha back at 1, so the
  // next show skips the fade.
  rig.main.advance(secs(0.25));
  EXPECT_FALSE(panel().isOrderedIn());
  EXPECT_EQ(panel().alpha(), 1.0);
  controller->show();  // hidden again: no fade
  EXPECT_TRUE(panel().isOrderedIn());
  EXPECT_FALSE(panel().isFading());
}

TEST_F(TeleprompterPanelControllerTest, ANotchModeChangeDoesNotRePlaceIt) {
  make();
  rig.setPanelSize(500, 120);
  // The notch mode toggle must keep this outside placement, while the width change below
  // re-centres the panel at 800 - 300 = 500.
  panel().setFrame({0, 0, 300, 60});  // a placement made elsewhere
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.settle();
  EXPECT_EQ(panel().frame(), (Rect{0, 0, 300, 60}));
  EXPECT_FALSE(panel().isOrderedIn()) << "showing and hiding is the delegate's";
  rig.model->setNotchPanelWidth(600);  // a size change still does
  rig.settle();
  EXPECT_EQ(panel().frame(), (Rect{500, 0, 600, 92}));
}

TEST(TeleprompterPanelControllerWithoutScreens, NothingIsPlacedUntilAScreenComes) {
  PanelRig rig;
  // With the screen list emptied before the window is built, the panel's first frame can be
  // recorded as the unplaced one.
  rig.screens.screenList.clear();
  std::unique_ptr<PanelWindow> window = rig.floatingPanel();
  const Rect before = window->frame();
  TeleprompterPanelController controller(rig.panelServices(), std::move(window));
  rig.setPanelSize(500, 120);
  rig.model->setSelectedDisplayID(3);
  rig.model->setOpacity(0.4);
  rig.settle();
  // An empty screen change, the earlier model changes and show() all leave that frame alone, even
  // with display 3 selected. The first screen to arrive places the panel at the size set earlier
  // and builds its mask, as the flare point 5,60 shows.
  rig.screens.setScreens({});
  controller.show();
  EXPECT_EQ(controller.panel().frame(), before);
  rig.screens.setScreens({housingScreen()});
  EXPECT_EQ(controller.panel().frame(), (Rect{550, 0, 500, 92}));
  EXPECT_FALSE(controller.panel().mask().contains(QPoint(5, 60)));
}

TEST_F(TeleprompterPanelControllerTest, NothingRunsOnceTheControllerIsGone) {
  make();
  controller->show();
  controller->hide();
  rig.model->setNotchPanelWidth(600);
  rig.model->setOpacity(0.3);
  // The hide fade and the size and opacity deliveries are still queued when the controller is
  // destroyed. Advancing the clock and resending the screens must run nothing that reaches it, so
  // the test passes just by not crashing.
  controller.reset();
  rig.main.advance(secs(1));
  rig.screens.setScreens(rig.screens.screenList);
  SUCCEED();
}

}  // namespace
}  // namespace cw::test

namespace cw::test {
namespace {

TEST_F(TeleprompterPanelControllerTest, TheBorderLightensTheEdgeOfTheBody) {
  make();
  // An empty script and full opacity leave the body plain, so the probes compare the border with
  // the background alone.
  rig.model->setScript("");
  rig.model->setOpacity(1);
  rig.setPanelSize(500, 120);
  controller->show();
  rig.settle();
  for (double ratio : {1.0, 2.0}) {
    const QImage image = renderWidget(controller->content(), ratio);
    // x 14.2 falls just inside the body's left edge at 14 and x 30 lies well inside, and rendering
    // at device ratios 1 and 2 covers both pixel densities.
    const QColor edge = probe(image, 14.2, 50), inner = probe(image, 30, 50);
    EXPECT_GT(edge.lightness(), inner.lightness() + 10) << describe(edge) << " " << describe(inner) << " at " << ratio;
  }
}

}  // namespace
}  // namespace cw::test
