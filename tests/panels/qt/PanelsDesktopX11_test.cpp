// The floating panels on a desktop as presenters have it: Xvfb with a real window manager
// (openbox), another program beside ours, real clicks, keys and pointer moves from xdotool.
// What is checked is what the user meets: which window the window manager calls active, whether
// Space reaches the shortcuts, whether a tooltip window appears. The checks run in one child
// process of this suite; their tests are DISABLED_ here, so they run only there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWindow>
#include <QToolTip>
#include <memory>

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/panel/qt/RecordingPanelViews.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/control/CommandRouter.h"
#include "app/control/qt/QtKeyMonitorInstaller.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/qt/ControlsPanelController.h"
#include "app/panels/qt/RecordingPanelController.h"
#include "app/panels/qt/TeleprompterPanelController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/ui/KeyPressFilter.h"
#include "platform/ui/PanelWindow.h"
#include "platform/ui/QtMainQueue.h"
#include "platform/ui/QtScreenProvider.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeRecordingActions.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/ui/detail/OpenboxSession.h"
#include "tests/panels/qt/detail/LivePanelRig.h"
#include "tests/ui/detail/X11Tools.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

using namespace std::chrono_literals;

TEST(PanelsDesktopX11Session, PanelsUnderAWindowManager) { runInXvfbSession("PanelsDesktopX11.*"); }

class PanelsDesktopX11 : public ::testing::Test, protected LivePanelRig {
 protected:
  PanelsDesktopX11() : LivePanelRig("cw-rec-desktop") {}
  static void SetUpTestSuite() { wm = std::make_unique<OpenboxSession>(); }
  static void TearDownTestSuite() { wm.reset(); }
  void SetUp() override {
    ASSERT_TRUE(inX11Session());
    for (const char* tool : {"xprop", "xwininfo", "xdotool", "xlogo"}) ASSERT_TRUE(haveTool(tool)) << tool;
    if (!wm->isRunning()) GTEST_SKIP() << wm->error();
    model->setNotchPanelWidth(400);
    model->setNotchPanelHeight(120);
    ASSERT_FALSE(other.id().empty()) << "xlogo never appeared";
    ASSERT_TRUE(other.choose()) << activeWindow();
  }
  static void mapped(QWidget& w) {
    ASSERT_TRUE(spinUntil([&] {
      return runTool("xwininfo", {"-id", windowIdOf(w)}).out.find("Map State: IsViewable") != std::string::npos;
    }));
  }
  // The point of the screen at `target`'s centre.
  static QPoint centreOf(QWidget& target) { return target.mapToGlobal(target.rect().center()); }
  static bool pointerTo(QPoint at) {
    return runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())}).exitCode == 0;
  }
  static bool clickAt(QPoint at) {
    return runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}).exitCode == 0;
  }
  // Space as the keyboard sends it, to whichever window has the focus.
  static bool pressSpace() { return runTool("xdotool", {"key", "space"}).exitCode == 0; }
  [[nodiscard]] bool playing() const { return model->isPlaying()() || model->isCountingDown()(); }
  // The child of `root` whose tooltip is `tip`.
  static QWidget* withToolTip(QWidget& root, const QString& tip) {
    for (QWidget* w : root.findChildren<QWidget*>())
      if (w->toolTip() == tip && w->isVisible()) return w;
    return nullptr;
  }
  // Hovers `target` without a click and waits for the tooltip window: shown by the X server,
  // with `tip` in it.
  static void expectTooltipOnHover(QWidget& target, const QString& tip) {
    ASSERT_TRUE(pointerTo({5, 900}));  // away first, so the hover is a new one
    spinFor(300ms);
    ASSERT_TRUE(pointerTo(centreOf(target) - QPoint(2, 0)));
    spinFor(100ms);
    ASSERT_TRUE(pointerTo(centreOf(target)));  // a move within the button, as a hand makes
    QWidget* tipWindow = nullptr;
    EXPECT_TRUE(spinUntil([&] {
      tipWindow = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(w);
        if (label && w->isVisible() && w->windowType() == Qt::ToolTip && label->text() == tip) tipWindow = w;
      }
      return tipWindow != nullptr;
    }, 5s)) << "no tooltip \"" << tip.toStdString() << "\"";
    if (!tipWindow || !tipWindow->windowHandle()) return;
    // The window's own id: the widget's was made before Qt picked the tooltip's visual.
    const QString id = "0x" + QString::number(static_cast<qulonglong>(tipWindow->windowHandle()->winId()), 16);
    std::string info;
    EXPECT_TRUE(spinUntil([&] {
      info = runTool("xwininfo", {"-id", id}).out;
      return info.find("Map State: IsViewable") != std::string::npos;
    })) << "the X server shows the tooltip\n" << info;
    QToolTip::hideText();
  }

  static inline std::unique_ptr<OpenboxSession> wm;
  OtherProgram other;
  FakeRecordingActions recordingActions;
  std::shared_ptr<CommandRouter> router =
      std::make_shared<CommandRouter>(*model, recordingActions, [] { return KeyPressFilter::textInputHasFocus(); });
  QtKeyMonitorInstaller keys{router};
};

TEST_F(PanelsDesktopX11, DISABLED_AClickOnAPanelMakesTheShortcutsWorkUntilAnotherProgramIsChosen) {
  ASSERT_TRUE(keys.installKeyMonitor());
  TeleprompterPanelController tele(services(), std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
  ControlsPanelController controls(services(), std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
  tele.show();
  controls.show();
  mapped(tele.panel());
  mapped(controls.panel());
  spinFor(500ms);  // time for the window manager to have moved the focus, were it to
  EXPECT_EQ(activeWindow(), other.id()) << "showing the panels takes no focus";
  ASSERT_TRUE(pressSpace());
  spinFor(300ms);
  EXPECT_FALSE(playing()) << "Space went to the other program";

  // The teleprompter panel's text area, clear of its buttons.
  const QRect frame = tele.panel().geometry();
  ASSERT_TRUE(clickAt({frame.center().x(), frame.top() + frame.height() / 2}));
  ASSERT_TRUE(spinUntil([&] { return activeWindow() == xid(windowIdOf(tele.panel())); }))
      << activeWindow() << " is active, not the panel " << windowIdOf(tele.panel()).toStdString();
  ASSERT_TRUE(pressSpace());
  EXPECT_TRUE(spinUntil([&] { return playing(); }, 3s)) << "Space plays the script";
  ASSERT_TRUE(pressSpace());
  EXPECT_TRUE(spinUntil([&] { return !playing(); }, 3s)) << "and pauses it";

  // Another program is chosen: the keys are its own again.
  ASSERT_TRUE(other.choose()) << activeWindow();
  ASSERT_TRUE(pressSpace());
  spinFor(300ms);
  EXPECT_FALSE(playing());

  // A click on a button of the controls panel makes it active the same way.
  QWidget* restart = withToolTip(controls.panel(), "Restart (R)");
  ASSERT_NE(restart, nullptr);
  ASSERT_TRUE(clickAt(centreOf(*restart)));
  ASSERT_TRUE(spinUntil([&] { return activeWindow() == xid(windowIdOf(controls.panel())); })) << activeWindow();
  ASSERT_TRUE(pressSpace());
  EXPECT_TRUE(spinUntil([&] { return playing(); }, 3s));

  // Shown again while the user works elsewhere: still no focus taken.
  ASSERT_TRUE(other.choose()) << activeWindow();
  tele.panel().orderOut();
  tele.panel().orderFront();
  mapped(tele.panel());
  spinFor(500ms);
  EXPECT_EQ(activeWindow(), other.id());
}

TEST_F(PanelsDesktopX11, DISABLED_HoveringAButtonOfAnInactivePanelShowsItsTooltip) {
  ControlsPanelController controls(services(), std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
  RecordingPanelController rec(
      services(), std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main),
      recordingPanelViews({*recording, *model, extensions, enhancement, main, center, {}}));
  // With access granted the record button offers to start.
  recording->requestCaptureAccess([](bool) {});
  spinFor(100ms);
  while (access.answer(true)) spinFor(100ms);
  controls.show();
  rec.show();
  mapped(controls.panel());
  mapped(rec.panel());
  ASSERT_EQ(activeWindow(), other.id()) << "the panels are inactive";

  struct Case {
    PanelWindow& panel;
    const char* tip;
  };
  const Case cases[] = {{controls.panel(), "Restart (R)"}, {rec.panel(), "Start recording"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    QWidget* button = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (button = withToolTip(c.panel, c.tip)) != nullptr; }));
    expectTooltipOnHover(*button, c.tip);
    EXPECT_EQ(activeWindow(), other.id()) << "hovering activates nothing";
  }
}

}  // namespace
}  // namespace cw::test
