#include "app/capture/panel/qt/RecordingPanelViews.h"

#include <gtest/gtest.h>

#include "app/capture/panel/qt/FullPreviewPanelView.h"
#include "app/capture/panel/qt/RecordingPanelView.h"
#include "app/panels/qt/RecordingPanelController.h"
#include "platform/ui/PaintedButton.h"
#include "tests/panels/qt/detail/PanelRig.h"

namespace cw::test {
namespace {

TEST(RecordingPanelViews, TheControllerHostsBothViewsAndThePreviewsCloseButtonClosesIt) {
  PanelRig rig;
  int opens = 0;
  RecordingPanelController controller(
      rig.panelServices(), rig.floatingPanel(),
      recordingPanelViews({*rig.recording, *rig.model, *rig.extensions, *rig.enhancement, rig.main, rig.center,
                           [&] { ++opens; }}));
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
  rig.recording->setIsFullPreviewShowing(true);
  rig.settle();
  EXPECT_EQ(controller.panel().frame().height, 36);
  EXPECT_TRUE(panelView->enhancementSection().isHidden());
  click(preview->closeButton());
  EXPECT_FALSE(rig.recording->isFullPreviewShowing()());
  rig.settle();
  EXPECT_EQ(controller.panel().frame().height, 206);
  EXPECT_FALSE(panelView->enhancementSection().isHidden());
  click(panelView->folderButton());
  EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace cw::test
