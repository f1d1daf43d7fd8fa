// The panel controllers on a real X server: the checks run in one child process of this suite
// inside Xvfb (1280 x 1024) with the xcb platform, a simulated 200 x 32 housing, the Qt main
// queue and screens. Their tests are DISABLED_ here, so they run only there.
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/delegate/qt/SettingsWindowController.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/qt/ControlsPanelController.h"
#include "app/panels/qt/NotchPanelController.h"
#include "app/panels/qt/RecordingPanelController.h"
#include "app/panels/qt/TeleprompterPanelController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/ui/PanelWindow.h"
#include "platform/ui/QtMainQueue.h"
#include "platform/ui/QtScreenProvider.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/panels/qt/detail/LivePanelRig.h"
#include "tests/ui/detail/X11Tools.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

TEST(PanelControllersX11Session, PanelsOnARealXServer) { runInXvfbSession("PanelControllersX11.*"); }

class PanelControllersX11 : public ::testing::Test, protected LivePanelRig {
 protected:
  PanelControllersX11() : LivePanelRig("cw-rec-panels") {}
  void SetUp() override {
    ASSERT_TRUE(inX11Session());
    for (const char* tool : {"xprop", "xwininfo"}) ASSERT_TRUE(haveTool(tool)) << tool;
    model->setNotchPanelWidth(400);
    model->setNotchPanelHeight(120);
  }
  // Waits until the X server maps the window; returns its xwininfo.
  static std::string mapped(QWidget& w) {
    std::string info;
    spinUntil([&] {
      info = runTool("xwininfo", {"-id", windowIdOf(w)}).out;
      return info.find("Map State: IsViewable") != std::string::npos;
    });
    return info;
  }
  static void expectFrame(const std::string& info, long x, long y, long w, long h) {
    EXPECT_EQ(xwininfoNumber(info, "Absolute upper-left X:"), x) << info;
    EXPECT_EQ(xwininfoNumber(info, "Absolute upper-left Y:"), y) << info;
    EXPECT_EQ(xwininfoNumber(info, "Width:"), w) << info;
    EXPECT_EQ(xwininfoNumber(info, "Height:"), h) << info;
  }
  static void expectFloatingAbove(QWidget& w) {
    const std::string props = runTool("xprop", {"-id", windowIdOf(w)}).out;
    EXPECT_NE(lineWith(props, "_NET_WM_STATE(").find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
  }
};

TEST_F(PanelControllersX11, DISABLED_TheNotchPanelIsOverrideRedirectCentredAtTheTopEdge) {
  NotchPanelController notch(services(), std::make_unique<PanelWindow>(PanelWindow::Kind::overlay, main));
  notch.show();
  const std::string info = mapped(notch.panel());
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  expectFrame(info, 440, 0, 400, 120);  // (1280 - 400) / 2
}

TEST_F(PanelControllersX11, DISABLED_TheNotchPanelsSeeThroughCornersAreNotTheWindows) {
  // Without a compositor a see-through pixel that is still the window's draws black: the
  // window's X shape is its outline, whose flares meet the top edge a few pixels in.
  NotchPanelController notch(services(), std::make_unique<PanelWindow>(PanelWindow::Kind::overlay, main));
  notch.show();
  mapped(notch.panel());
  const std::string extents =
      lineWith(runTool("xwininfo", {"-shape", "-id", windowIdOf(notch.panel())}).out, "Window shape extents:");
  EXPECT_NE(extents.find("x120+"), std::string::npos) << extents;
  EXPECT_EQ(extents.find("400x120+0+0"), std::string::npos) << extents;
  // Renewed at a new size.
  model->setNotchPanelWidth(500);
  ASSERT_TRUE(spinUntil([&] { return notch.panel().width() == 500; }));
  const std::string wider =
      lineWith(runTool("xwininfo", {"-shape", "-id", windowIdOf(notch.panel())}).out, "Window shape extents:");
  EXPECT_NE(wider.find("492x120+4+0"), std::string::npos) << wider;
}

TEST_F(PanelControllersX11, DISABLED_TheFloatingPanelsStayAboveAtTheirPlaces) {
  TeleprompterPanelController tele(services(), std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
  ControlsPanelController controls(services(), std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
  RecordingPanelController rec(services(), std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
  tele.show();
  controls.show();
  rec.show();
  struct Case {
    const char* name;
    PanelWindow& panel;
    long x, w, h;
  };
  const Case cases[] = {
      {"teleprompter", tele.panel(), 440, 400, 92},
      {"controls", controls.panel(), 186, 248, 36},   // 640 - 200 - 6 - 248
      {"recording", rec.panel(), 846, 248, 36},       // 640 + 200 + 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string info = mapped(c.panel);
    EXPECT_NE(info.find("Override Redirect State: no"), std::string::npos) << info;
    expectFrame(info, c.x, 0, c.w, c.h);
    expectFloatingAbove(c.panel);
  }
  // The teleprompter panel's outline is its X shape: the cut-away corners are not the window's.
  // The flares meet the top edge at a tangent, so even the top row starts a few pixels in.
  const std::string extents =
      lineWith(runTool("xwininfo", {"-shape", "-id", windowIdOf(tele.panel())}).out, "Window shape extents:");
  EXPECT_NE(extents.find("x92+"), std::string::npos) << extents;
  EXPECT_EQ(extents.find("400x92+0+0"), std::string::npos) << extents;
}

TEST_F(PanelControllersX11, DISABLED_TheSettingsWindowStaysAboveAndComesBackAfterAClose) {
  SettingsWindowController settings(main);
  settings.createWindow();
  settings.present();
  QWidget& window = *settings.window();
  std::string info = mapped(window);
  EXPECT_EQ(xwininfoNumber(info, "Width:"), 800) << info;
  EXPECT_EQ(xwininfoNumber(info, "Height:"), 560) << info;
  EXPECT_NE(info.find("Override Redirect State: no"), std::string::npos) << info;
  const std::string props = runTool("xprop", {"-id", windowIdOf(window)}).out;
  EXPECT_NE(lineWith(props, "_NET_WM_STATE(").find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
  EXPECT_NE(lineWith(props, "WM_NAME(").find("\"cuewright Settings\""), std::string::npos) << props;
  EXPECT_NE(lineWith(props, "_NET_WM_DESKTOP(").find("4294967295"), std::string::npos) << "every desktop\n" << props;
  const std::string id = windowIdOf(window).toStdString();

  window.close();
  ASSERT_TRUE(spinUntil([&] {
    return runTool("xwininfo", {"-id", windowIdOf(window)}).out.find("IsUnMapped") != std::string::npos;
  }));
  settings.present();
  info = mapped(window);
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
  EXPECT_EQ(windowIdOf(window).toStdString(), id) << "the same window";
}

}  // namespace
}  // namespace cw::test
