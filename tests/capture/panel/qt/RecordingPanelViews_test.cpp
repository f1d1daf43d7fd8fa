/*
 * Tests the recording panel views as hosted by RecordingPanelController: the main recording panel
 * view and the full-size preview panel, both built by recordingPanelViews. Each test builds a
 * PanelRig, which supplies the panel services, panels, models and queues. It drives state through
 * the rig's recording model, then calls settle so that layout and panel frames catch up before
 * they are checked. The first test checks shapes, heights, the preview's close button and the
 * folder button's callback. The second opens the preview by double-clicking the eyeline picture in
 * either teleprompter panel.
 */
#include "app/capture/panel/qt/RecordingPanelViews.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include "app/capture/panel/qt/FullPreviewPanelView.h"
#include "app/capture/panel/qt/RecordingPanelView.h"
#include "app/panels/qt/NotchPanelController.h"
#include "app/panels/qt/RecordingPanelController.h"
#include "app/panels/qt/TeleprompterPanelController.h"
#include "app/teleprompter/qt/NotchTeleprompterView.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "platform/ui/PaintedButton.h"
#include "tests/panels/qt/detail/PanelRig.h"

namespace cw::test {
namespace {

TEST(RecordingPanelViews, TheControllerHostsBothViewsAndThePreviewsCloseButtonClosesIt) {
  PanelRig rig;
  // Counts calls of the callback passed last to recordingPanelViews; the folder button must call
  // it exactly once.
  int opens = 0;
  RecordingPanelController controller(
      rig.panelServices(), rig.floatingPanel(),
      recordingPanelViews({*rig.recording, *rig.model, *rig.extensions, *rig.enhancement, rig.main, rig.center,
                           [&] { ++opens; }}));
  // Shapes and frames are only read after this size is set, so the heights below are for a 500 x
  // 120 panel.
  rig.setPanelSize(500, 120);
  auto* panelView = dynamic_cast<RecordingPanelView*>(controller.panel().content());
  ASSERT_NE(panelView, nullptr);
  EXPECT_EQ(panelView->shape().bottomRadius, 12);
  auto* preview = dynamic_cast<FullPreviewPanelView*>(controller.fullPreviewPanel()->content());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->cornerRadius(), 12);

  rig.recording->setIsExpanded(true);
  rig.settle();
  EXPECT_EQ(controller.panel().frame().height, 206);
  // Showing the full preview shrinks the recording panel to 36 and hides the enhancement section;
  // closing it must restore both.
  rig.recording->setIsFullPreviewShowing(true);
  rig.settle();
  EXPECT_EQ(controller.panel().frame().height, 36);
  EXPECT_TRUE(panelView->enhancementSection().isHidden());
  click(preview->closeButton());
  // The click clears the flag at once, but the frame only returns to 206 after settle.
  EXPECT_FALSE(rig.recording->isFullPreviewShowing()());
  rig.settle();
  EXPECT_EQ(controller.panel().frame().height, 206);
  EXPECT_FALSE(panelView->enhancementSection().isHidden());
  click(panelView->folderButton());
  EXPECT_EQ(opens, 1);
}

// The full-size preview opens from the eyeline picture: a double-click on it, in the floating
// panel and in the notch panel alike; its close button closes it again.
TEST(RecordingPanelViews, ADoubleClickOnTheEyelinePictureOpensTheFullPreviewAndItsCloseButtonClosesIt) {
  for (bool notch : {false, true}) {
    SCOPED_TRACE(notch ? "notch panel" : "floating panel");
    PanelRig rig;
    RecordingPanelController recording(
        rig.panelServices(), rig.floatingPanel(),
        recordingPanelViews({*rig.recording, *rig.model, *rig.extensions, *rig.enhancement, rig.main, rig.center, {}}));
    // Only one of these is made per pass and the other stays null; view points at whichever
    // teleprompter view was shown.
    std::unique_ptr<TeleprompterPanelController> floating;
    std::unique_ptr<NotchPanelController> overlay;
    QWidget* view = nullptr;
    if (notch) {
      overlay = std::make_unique<NotchPanelController>(rig.panelServices(), rig.overlayPanel());
      view = &overlay->view();
      overlay->show();
    } else {
      floating = std::make_unique<TeleprompterPanelController>(rig.panelServices(), rig.floatingPanel());
      view = &floating->view();
      floating->show();
    }
    rig.setPanelSize(500, 200);
    auto* preview = dynamic_cast<FullPreviewPanelView*>(recording.fullPreviewPanel()->content());
    ASSERT_NE(preview, nullptr);
    // The window must be exposed first so that the synthetic mouse events reach a mapped window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Horizontally centred and 40 px down in the view, mapped into window coordinates because
    // mouseDClick takes a position on the window handle.
    const QPoint centre = view->mapTo(view->window(), QPoint(view->width() / 2, 40));
    auto doubleClick = [&] {
      QTest::mouseDClick(view->window()->windowHandle(), Qt::LeftButton, {}, centre);
      rig.settle();
    };

    // This first double-click happens before the eyeline is enabled, so it must leave the preview
    // closed.
    doubleClick();
    EXPECT_FALSE(rig.recording->isFullPreviewShowing()()) << "no eyeline picture, nothing to enlarge";

    rig.model->setEyelineEnabled(true);
    rig.settle();
    doubleClick();
    EXPECT_TRUE(rig.recording->isFullPreviewShowing()());
    EXPECT_TRUE(recording.fullPreviewPanel()->isOrderedIn()) << "the preview panel is shown";
    // Advancing the main queue's clock by 300 ms lets the preview reach full alpha.
    rig.main.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(recording.fullPreviewPanel()->alpha(), 1.0);

    QWidget& close = preview->closeButton();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(close.window()));
    // Sends the click through the close button's window handle at the button's centre, mapped into
    // window coordinates.
    QTest::mouseClick(close.window()->windowHandle(), Qt::LeftButton, {}, close.mapTo(close.window(), close.rect().center()));
    EXPECT_FALSE(rig.recording->isFullPreviewShowing()());
    rig.settle();
    // After another 300 ms the preview panel must be ordered out.
    rig.main.advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(recording.fullPreviewPanel()->isOrderedIn());
  }
}

}  // namespace
}  // namespace cw::test
