/*
 * RecordingPanelController places a bar just right of the teleprompter and a full-preview window
 * below it. It sizes both from the recording model's expanded flag, full-preview flag and camera
 * aspect, and from the notch panel size. The tests build it on PanelRig at 500 x 120, so the
 * teleprompter spans 550 to 1050 and the bar starts at 1056. They check frames, masks cut to
 * flared or rounded outlines, the preview's fades, re-placement on display, screen and notch-mode
 * changes, and that nothing stays scheduled after destruction.
 */
#include "app/panels/qt/RecordingPanelController.h"

#include <gtest/gtest.h>

#include "tests/panels/qt/detail/PanelRig.h"

namespace cw::test {
namespace {

class RecordingPanelControllerTest : public ::testing::Test {
 protected:
  PanelRig rig;
  std::unique_ptr<RecordingPanelController> controller;

  void make(RecordingPanelContent content = {}) {
    controller = std::make_unique<RecordingPanelController>(rig.panelServices(), rig.floatingPanel(), std::move(content));
    rig.setPanelSize(500, 120);
  }
  [[nodiscard]] PanelWindow& panel() const { return controller->panel(); }
  // Dereferences fullPreviewPanel() unchecked; the first test asserts that it is made.
  [[nodiscard]] PanelWindow& preview() const { return *controller->fullPreviewPanel(); }
};

TEST_F(RecordingPanelControllerTest, SitsRightOfTheTeleprompterAsHighAsItsState) {
  make();
  ASSERT_NE(controller->fullPreviewPanel(), nullptr);
  struct Case {
    bool expanded, fullPreview;
    double height;
  };
  // Only expanded without the full preview grows the bar to 206; while the full preview shows, the
  // bar stays at 36.
  const Case cases[] = {{false, false, 36}, {true, false, 206}, {true, true, 36}, {false, true, 36}};
  for (const Case& c : cases) {
    rig.recording->setIsExpanded(c.expanded);
    rig.recording->setIsFullPreviewShowing(c.fullPreview);
    rig.settle();
    // x = 800 + 500 / 2 + 6 = 1056.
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
  // Height is 440 divided by the aspect: 4/3 gives 330 and 2 gives 220. An aspect of zero or below
  // falls back to the 16:9 height of 248.
  for (const Case& c : cases) {
    rig.recording->setFrameAspectRatio(c.aspect);
    rig.settle();
    EXPECT_EQ(preview().frame(), (Rect{1070, 48, 440, c.height})) << c.aspect;
  }
}

TEST_F(RecordingPanelControllerTest, ThePreviewShowsAndHidesWithTheModelsFlag) {
  make();
  EXPECT_FALSE(preview().isOrderedIn()) << "made hidden";
  rig.recording->setIsFullPreviewShowing(true);
  rig.settle();
  EXPECT_TRUE(preview().isOrderedIn());
  EXPECT_EQ(preview().alpha(), 0.0) << "fades in";
  // The preview's fade-in lasts 0.25 s, shorter than the panels' 0.35 s.
  rig.main.advance(secs(0.25));
  EXPECT_EQ(preview().alpha(), 1.0);
  EXPECT_FALSE(panel().isOrderedIn()) << "the flag does not show the recording panel";

  // Closing only clears the model's flag at once; the preview is ordered out after the change
  // settles and its fade-out ends, and then alpha reads 1.0.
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

  // Show orders both windows in at once, and the preview fades back to full alpha.
  controller->show();
  EXPECT_TRUE(panel().isOrderedIn());
  EXPECT_TRUE(preview().isOrderedIn());
  rig.main.advance(secs(0.3));
  EXPECT_EQ(preview().alpha(), 1.0);
}

// The builders report what the controller passes: the bar's shape, with bottom radius 12, and the
// preview's close callback and corner radius, 12.
TEST_F(RecordingPanelControllerTest, SuppliedViewsAreHostedAndTheCloseActionClearsTheFlag) {
  QWidget* recordingView = nullptr;
  std::function<void()> close;
  double radius = 0, bottomRadius = 0;
  RecordingPanelContent content;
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
  // Re-placed on the moved screen: 960 + 250 + 6 = 1216, at y 1000.
  EXPECT_EQ(panel().frame(), (Rect{1216, 1000, 248, 36}));
}

struct MaskCase {
  int x, y;
  bool inside;
};

// A mask must exist first: an empty region would make every "outside" point pass on its own.
void expectMask(const PanelWindow& panel, std::initializer_list<MaskCase> cases, const char* what) {
  const QRegion mask = panel.mask();
  ASSERT_FALSE(mask.isEmpty()) << what;
  for (const MaskCase& c : cases) EXPECT_EQ(mask.contains(QPoint(c.x, c.y)), c.inside) << what << " " << c.x << "," << c.y;
}

TEST_F(RecordingPanelControllerTest, TheWindowIsCutToTheFlaredBarAtEitherHeight) {
  make();  // 248 x 36: body 14 to 234, bottom radius 12
  // The top row reaches out to x 6 through the flares. Below it, the sides outside the body from
  // 14 to 234 are cut away, and so are the bottom corners within radius 12.
  expectMask(panel(),
             {{124, 0, true}, {6, 0, true}, {124, 35, true}, {5, 25, false}, {242, 25, false}, {10, 8, false},
              {15, 35, false}, {232, 35, false}},
             "collapsed");
  rig.recording->setIsExpanded(true);
  rig.settle();
  ASSERT_EQ(panel().frame().height, 206);
  expectMask(panel(),
             {{124, 205, true}, {124, 100, true}, {15, 100, true}, {5, 100, false}, {242, 150, false},
              {15, 205, false}, {232, 205, false}},
             "expanded");
  rig.recording->setIsExpanded(false);
  rig.settle();
  // Collapsing shrinks the mask back, so row 36 and everything below it fall outside.
  expectMask(panel(), {{124, 35, true}, {124, 36, false}, {124, 100, false}, {15, 35, false}}, "collapsed again");
}

TEST_F(RecordingPanelControllerTest, ThePreviewWindowHasRoundedCornersAtEverySize) {
  make();
  // Made at 440 x 200 before its first placement.
  expectMask(preview(), {{220, 0, true}, {220, 199, true}, {6, 6, true}, {1, 1, false}, {438, 198, false}},
             "as made");
  rig.recording->setIsFullPreviewShowing(true);
  rig.recording->setFrameAspectRatio(4.0 / 3);
  rig.settle();
  ASSERT_EQ(preview().frame().height, 330);
  expectMask(preview(),
             {{220, 0, true}, {0, 165, true}, {439, 165, true}, {220, 329, true}, {6, 6, true}, {1, 1, false},
              {438, 1, false}, {1, 328, false}, {438, 328, false}},
             "4:3");
  // The row just below the 330-high frame is outside the mask.
  EXPECT_FALSE(preview().mask().contains(QPoint(220, 330)));
}

TEST_F(RecordingPanelControllerTest, ANotchModeChangeRePlacesBothPanelsAndShowsNothing) {
  make();
  rig.recording->setIsFullPreviewShowing(true);
  rig.settle();
  rig.main.advance(secs(0.3));
  const Rect recording = panel().frame(), full = preview().frame();
  // Placements made elsewhere are redone.
  panel().setFrame({0, 0, 248, 36});
  preview().setFrame({0, 0, 440, 100});
  // A notch-mode flip redoes both placements but orders nothing in and does not fade a preview
  // that is already showing.
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.settle();
  EXPECT_EQ(panel().frame(), recording);
  EXPECT_EQ(preview().frame(), full);
  EXPECT_FALSE(panel().isOrderedIn()) << "placed, not shown";
  EXPECT_TRUE(preview().isOrderedIn());
  EXPECT_FALSE(preview().isFading()) << "the preview is not shown again";

  rig.recording->setIsFullPreviewShowing(false);
  rig.main.advance(secs(0.3));
  preview().setFrame({0, 0, 440, 100});
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.settle();
  EXPECT_EQ(panel().frame(), recording);
  // A hidden preview keeps whatever frame it was given.
  EXPECT_EQ(preview().frame(), (Rect{0, 0, 440, 100})) << "a hidden preview is not placed";
  EXPECT_FALSE(preview().isOrderedIn());
}

TEST(RecordingPanelControllerWithoutScreens, NothingIsPlacedUntilAScreenComes) {
  PanelRig rig;
  rig.screens.screenList.clear();
  std::unique_ptr<PanelWindow> window = rig.floatingPanel();
  const Rect before = window->frame();
  RecordingPanelController controller(rig.panelServices(), std::move(window));
  rig.setPanelSize(500, 120);
  rig.recording->setIsExpanded(true);
  rig.recording->setIsFullPreviewShowing(true);
  rig.recording->setFrameAspectRatio(4.0 / 3);
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.settle();
  rig.screens.setScreens({});
  controller.show();
  rig.main.advance(secs(0.3));
  EXPECT_EQ(controller.panel().frame(), before);
  // Before any screen the bar has no mask, and the preview keeps its 440 x 200 made size.
  EXPECT_TRUE(controller.panel().mask().isEmpty());
  EXPECT_EQ(controller.fullPreviewPanel()->frame(), (Rect{0, 0, 440, 200})) << "as made";
  rig.screens.setScreens({housingScreen()});
  // The arriving screen applies every change made while there were no screens: the expanded flag
  // is ignored while the full preview shows, and the 4:3 preview is 330 high.
  EXPECT_EQ(controller.panel().frame(), (Rect{1056, 0, 248, 36}));
  EXPECT_EQ(controller.fullPreviewPanel()->frame(), (Rect{1070, 48, 440, 330}));
}

TEST_F(RecordingPanelControllerTest, NothingRunsOnceTheControllerIsGone) {
  make();
  controller->show();
  rig.recording->setIsFullPreviewShowing(true);
  rig.settle();  // the preview fades in
  rig.main.advance(secs(0.1));
  ASSERT_TRUE(preview().isFading());
  rig.recording->setIsExpanded(true);  // deliveries queued
  rig.recording->setFrameAspectRatio(4.0 / 3);
  rig.recording->setIsFullPreviewShowing(false);
  rig.model->setNotchMode(!rig.model->notchMode()());
  rig.model->setNotchPanelWidth(600);
  // The reset comes with a fade running and several deliveries queued, and none of them may run
  // afterwards.
  controller.reset();
  rig.main.advance(secs(1));
  rig.screens.setScreens(rig.screens.screenList);
  rig.recording->setIsFullPreviewShowing(true);
  rig.settle();
  EXPECT_EQ(rig.main.pendingCount(), 0u);
}

}  // namespace
}  // namespace cw::test
