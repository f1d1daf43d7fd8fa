/*
 * Checks that QtPanelControllerFactory builds each of the four panel controllers with its window
 * kind, placed for the rig's screen and left hidden at full alpha, and that recording content
 * passed to the factory is used. The panel size is set to 500 x 120 before any controller is made.
 */
#include "app/panels/qt/QtPanelControllerFactory.h"

#include <gtest/gtest.h>

#include "app/panels/qt/ControlsPanelController.h"
#include "app/panels/qt/NotchPanelController.h"
#include "app/panels/qt/RecordingPanelController.h"
#include "app/panels/qt/TeleprompterPanelController.h"
#include "tests/panels/qt/detail/PanelRig.h"

namespace cw::test {
namespace {

TEST(QtPanelControllerFactory, MakesTheFourControllersPlacedAndHidden) {
  PanelRig rig;
  rig.setPanelSize(500, 120);
  QtPanelControllerFactory factory(rig.panelServices());
  auto tele = factory.makeTeleprompterController();
  auto controls = factory.makeControlsController();
  auto recording = factory.makeRecordingController();
  auto notch = factory.makeNotchController();
  rig.settle();

  auto* t = dynamic_cast<TeleprompterPanelController*>(tele.get());
  auto* c = dynamic_cast<ControlsPanelController*>(controls.get());
  auto* r = dynamic_cast<RecordingPanelController*>(recording.get());
  auto* n = dynamic_cast<NotchPanelController*>(notch.get());
  ASSERT_TRUE(t && c && r && n);
  struct Case {
    const char* name;
    PanelWindow& panel;
    PanelWindow::Kind kind;
    Rect frame;
  };
  // The teleprompter is centred at 800 and is 500 wide. Controls end 6 px left of it: 800 - 250 -
  // 6 - 248 = 296. Recording starts 6 px right of it: 800 + 250 + 6 = 1056. The notch panel takes
  // the full 120 height, the teleprompter 92.
  const Case cases[] = {
      {"teleprompter", t->panel(), PanelWindow::Kind::floating, {550, 0, 500, 92}},
      {"controls", c->panel(), PanelWindow::Kind::floating, {296, 0, 248, 36}},
      {"recording", r->panel(), PanelWindow::Kind::floating, {1056, 0, 248, 36}},
      {"notch", n->panel(), PanelWindow::Kind::overlay, {550, 0, 500, 120}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.panel.kind(), k.kind) << k.name;
    EXPECT_EQ(k.panel.frame(), k.frame) << k.name;
    EXPECT_FALSE(k.panel.isOrderedIn()) << k.name;
    EXPECT_EQ(k.panel.alpha(), 1.0) << k.name;
  }
  // The recording controller also owns a floating full-preview window, and it starts hidden too.
  ASSERT_NE(r->fullPreviewPanel(), nullptr);
  EXPECT_EQ(r->fullPreviewPanel()->kind(), PanelWindow::Kind::floating);
  EXPECT_FALSE(r->fullPreviewPanel()->isOrderedIn());
}

TEST(QtPanelControllerFactory, HandsTheRecordingViewsOn) {
  PanelRig rig;
  int made = 0;
  RecordingPanelContent content;
  content.makeRecordingView = [&](const FlaredPanelShape&) {
    ++made;
    return new QWidget;
  };
  QtPanelControllerFactory factory(rig.panelServices(), content);
  auto recording = factory.makeRecordingController();
  // The factory hands the content on: the recording view builder runs exactly once while the
  // controller is made.
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace cw::test
