/*
 * Checks the recording panel and its full preview panel, both placed by the controller from the
 * rig's screens and the recording model's flags. The panel sits 6 px right of the teleprompter;
 * its height follows the expanded and full-preview flags, and it moves with the display and the
 * screen layout. The preview hangs below, 440 wide, with its height set by the camera's aspect
 * ratio, and fades in and out with the model's flag. Hiding or showing the controller takes the
 * preview along, and the content factories supply the views the controller hosts.
 */
#include "app/shell/RecordingPanelController.h"

#include <gtest/gtest.h>

#include "tests/shell/detail/PanelRig.h"

namespace cw::test {
namespace {

class RecordingPanelControllerTest : public ::testing::Test {
 protected:
  PanelRig rig;
  std::unique_ptr<RecordingPanelController> controller;

  // Builds the controller, then sets the teleprompter to 500 by 120, so placement is computed from
  // that size.
  void make(RecordingPanelContent content = {}) {
    controller = std::make_unique<RecordingPanelController>(rig.panelServices(), rig.floatingPanel(), std::move(content));
    rig.setPanelSize(500, 120);
  }
  [[nodiscard]] PanelWindow& panel() const { return controller->panel(); }
  // Dereferences the preview panel; the first test asserts that make always creates one.
  [[nodiscard]] PanelWindow& preview() const { return *controller->fullPreviewPanel(); }
};

TEST_F(RecordingPanelControllerTest, SitsRightOfTheTeleprompterAsHighAsItsState) {
  make();
  ASSERT_NE(controller->fullPreviewPanel(), nullptr);
  struct Case {
    bool expanded, fullPreview;
    double height;
  };
  // The panel is 206 tall only when expanded without the full preview; whenever the preview shows,
  // it stays at the collapsed 36. x is 800 + 250 + 6 = 1056.
  const Case cases[] = {{false, false, 36}, {true, false, 206}, {true, true, 36}, {false, true, 36}};
  for (const Case& c : cases) {
    rig.recording->setIsExpanded(c.expanded);
    rig.recording->setIsFullPreviewShowing(c.fullPreview);
    rig.settle();
    EXPECT_EQ(panel().frame(), (Rect{1056, 0, 248, c.height})) << c.expanded << c.fullPreview;
  }
}

TEST_F(RecordingPanelControllerTest, ThePreviewHangsBelowAsHighAsTheCameraAspectAsks) {
  make();
  rig.recording->setIsFullPreviewShowing(true);
  struct Case {
    double aspect, height;
  };
  // Edges are whole pixels: 48 + 247.5 rounds to 296.
  const Case cases[] = {{16.0 / 9, 248}, {0, 248}, {-1, 248}, {4.0 / 3, 330}, {2, 220}};
  for (const Case& c : cases) {
    rig.recording->setFrameAspectRatio(c.aspect);
    rig.settle();
    EXPECT_EQ(preview().frame(), (Rect{1070, 48, 440, c.height})) << c.aspect;
  }
}

TEST_F(RecordingPanelControllerTest, ThePreviewShowsAndHidesWithTheModelsFlag) {
  make();
  EXPECT_FALSE(preview().isOrderedIn()) << "made hidden";
  // The flag alone orders the preview in at alpha 0 and fades it to 1 over 0.25 s; the recording
  // panel stays out.
  rig.recording->setIsFullPreviewShowing(true);
  rig.settle();
  EXPECT_TRUE(preview().isOrderedIn());
  EXPECT_EQ(preview().alpha(), 0.0) << "fades in";
  rig.main.advance(secs(0.25));
  EXPECT_EQ(preview().alpha(), 1.0);
  EXPECT_FALSE(panel().isOrderedIn()) << "the flag does not show the recording panel";

  // closeFullPreview clears the model's flag at once; the preview then fades out, and its alpha is
  // back at 1 once it is ordered out.
  controller->closeFullPreview();
  EXPECT_FALSE(rig.recording->isFullPreviewShowing()());
  rig.settle();
  rig.main.advance(secs(0.25));
  EXPECT_FALSE(preview().isOrderedIn());
  EXPECT_EQ(preview().alpha(), 1.0);
}

TEST_F(RecordingPanelControllerTest, HideTakesThePreviewAlongAndShowBringsItBack) {
  make();
  rig.recording->setIsFullPreviewShowing(true);
  rig.settle();
  controller->show();
  rig.main.advance(secs(0.3));
  EXPECT_TRUE(panel().isOrderedIn());
  EXPECT_TRUE(preview().isOrderedIn());

  controller->hide();
  rig.main.advance(secs(0.3));
  EXPECT_FALSE(panel().isOrderedIn());
  EXPECT_FALSE(preview().isOrderedIn());

  // The flag is still set, so showing the controller brings the preview back with it and fades it
  // up to 1.
  controller->show();
  EXPECT_TRUE(panel().isOrderedIn());
  EXPECT_TRUE(preview().isOrderedIn());
  rig.main.advance(secs(0.3));
  EXPECT_EQ(preview().alpha(), 1.0);
}

TEST_F(RecordingPanelControllerTest, SuppliedViewsAreHostedAndTheCloseActionClearsTheFlag) {
  QWidget* recordingView = nullptr;
  std::function<void()> close;
  double radius = 0, bottomRadius = 0;
  RecordingPanelContent content;
  // The factories record what the controller hands them: the flared shape's bottom radius, the
  // preview's corner radius (both 12) and the close callback.
  content.makeRecordingView = [&](const FlaredPanelShape& shape) {
    bottomRadius = shape.bottomRadius;
    return recordingView = new QWidget;
  };
  content.makeFullPreviewView = [&](std::function<void()> onClose, double cornerRadius) {
    close = std::move(onClose);
    radius = cornerRadius;
    return new QWidget;
  };
  make(std::move(content));
  EXPECT_EQ(panel().content(), recordingView);
  EXPECT_EQ(bottomRadius, 12);
  EXPECT_EQ(radius, 12);
  ASSERT_TRUE(close);
  rig.recording->setIsFullPreviewShowing(true);
  close();
  EXPECT_FALSE(rig.recording->isFullPreviewShowing()());
  controller.reset();
  // The callback must not reach the destroyed controller; calling it after reset has no effect.
  close();  // the controller is gone: nothing happens
  rig.settle();
}

TEST_F(RecordingPanelControllerTest, FollowsTheDisplayAndTheScreens) {
  rig.screens.screenList.push_back(FakeScreenProvider::plain(1920, 1080, 2));
  rig.screens.screenList.back().frame = {1600, 0, 1920, 1080};
  make();
  rig.model->setSelectedDisplayID(2);
  rig.settle();
  EXPECT_EQ(panel().frame(), (Rect{2816, 0, 248, 36}));  // 2560 + 250 + 6
  std::vector<ScreenInfo> moved = rig.screens.screenList;
  moved[1].frame = {0, 1000, 1920, 1080};
  rig.screens.setScreens(moved);
  // The moved screen's centre is 960, so the panel lands at 960 + 250 + 6 = 1216 at y 1000.
  EXPECT_EQ(panel().frame(), (Rect{1216, 1000, 248, 36}));
}

}  // namespace
}  // namespace cw::test
