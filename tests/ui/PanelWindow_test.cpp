/*
 * Exercises PanelWindow in its two kinds, floating and overlay. It covers window flags,
 * whole-pixel frame rounding, content that fills the panel, click-through changed at run time,
 * timed fades and the activation a click brings. Fade steps run on a VirtualScheduler that the
 * tests advance by hand, so alpha can be checked at exact points. Visibility and focus checks
 * instead spin the real Qt event loop until a condition holds. A second fixture, run inside an X
 * server, reads back through xwininfo, xprop and xdotool what the server records for the panels.
 */
#include "platform/ui/PanelWindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <memory>

#include "platform/foundation/VirtualScheduler.h"
#include "platform/ui/QtMainQueue.h"
#include "tests/ui/detail/QtTestSupport.h"
#include "tests/ui/detail/X11Tools.h"

namespace cw {
namespace {

using test::secs;
using test::spinUntil;
using Kind = PanelWindow::Kind;

class PanelWindowTest : public ::testing::Test {
 protected:
  // Fade timing comes from this clock, which the tests advance by hand.
  VirtualScheduler main;
};

TEST_F(PanelWindowTest, FloatingPanelsShowWithoutActivatingAndOverlaysBypassTheWindowManager) {
  PanelWindow floating(Kind::floating, main);
  PanelWindow overlay(Kind::overlay, main);
  // Both kinds share these flags. Only the overlay bypasses the window manager, and neither
  // refuses focus, so a click can make either panel key.
  const Qt::WindowFlags common = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  EXPECT_EQ(floating.windowFlags() & common, common);
  EXPECT_FALSE(floating.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) << "a click makes it key";
  EXPECT_FALSE(floating.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
  EXPECT_TRUE(floating.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(overlay.windowFlags() & common, common);
  EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
  EXPECT_FALSE(overlay.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) << "the notch panel can become key";
  for (PanelWindow* p : {&floating, &overlay}) {
    EXPECT_TRUE(p->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(p->isOrderedIn()) << "hidden until first shown";
    EXPECT_EQ(p->alpha(), 1.0);
  }
  EXPECT_FALSE(PanelWindow::supportsHideFromCapture());
}

TEST_F(PanelWindowTest, FramesRoundToWholePixelsByEdge) {
  PanelWindow panel(Kind::floating, main);
  struct Case {
    Rect in;
    Rect out;
  };
  // Each edge is rounded to the nearest pixel and the size is the difference between edges. In the
  // third case the left edge 10.4 gives 10 and the right edge 110.6 gives 111, so the width is
  // 101; the top 20.6 gives 21 and the bottom 70.8 gives 71, so the height is 50. In the last
  // case, x beyond 1920 and a negative y pass through unchanged.
  const Case cases[] = {
      {{550, 0, 500, 92}, {550, 0, 500, 92}},
      {{1070, 1080 - 12 - 247.5, 440, 247.5}, {1070, 821, 440, 247}},  // edges 820.5 and 1068
      {{10.4, 20.6, 100.2, 50.2}, {10, 21, 101, 50}},
      {{1920 + 5, -900, 248, 36}, {1925, -900, 248, 36}},
  };
  for (const auto& c : cases) {
    panel.setFrame(c.in);
    EXPECT_EQ(panel.frame(), c.out) << c.in.x << "," << c.in.y;
  }
  Rect before = panel.frame();
  // A frame whose x is NaN leaves the previous frame in place instead of being rounded.
  panel.setFrame({std::nan(""), 0, 10, 10});
  EXPECT_EQ(panel.frame(), before) << "a frame that is not a number is ignored";
}

TEST_F(PanelWindowTest, ContentFillsThePanelAndFollowsItsSize) {
  PanelWindow panel(Kind::floating, main);
  panel.setFrame({0, 0, 248, 36});
  auto* content = new QWidget;
  panel.setContent(content);
  EXPECT_EQ(content->parentWidget(), &panel);
  panel.orderFront();
  ASSERT_TRUE(spinUntil([&] { return panel.isVisible(); }));
  EXPECT_EQ(content->geometry(), QRect(0, 0, 248, 36));
  panel.setFrame({0, 0, 248, 206});
  // The content follows the new height on a later pass of the event loop, hence the spin.
  EXPECT_TRUE(spinUntil([&] { return content->height() == 206; }));
  EXPECT_EQ(content->geometry(), QRect(0, 0, 248, 206));

  // Content that wants more room does not get it from the panel.
  QPointer<QWidget> old = content;
  auto* greedy = new QWidget;
  greedy->setMinimumSize(600, 400);
  // Setting new content deletes the old widget. The 600 by 400 minimum of the new widget must not
  // grow the panel, whose frame stays 248 by 206 after a short spin gives any layout time to run.
  panel.setContent(greedy);
  EXPECT_TRUE(old.isNull()) << "the previous content is deleted";
  test::spinFor(std::chrono::milliseconds(20));
  EXPECT_EQ(panel.frame().size(), (Size{248, 206}));
}

TEST_F(PanelWindowTest, ClickThroughChangesAtRunTimeWithoutHidingThePanel) {
  PanelWindow panel(Kind::floating, main);
  panel.setFrame({100, 100, 200, 100});
  panel.orderFront();
  ASSERT_TRUE(spinUntil([&] { return panel.windowHandle() && panel.windowHandle()->isVisible(); }));
  // The flag is turned on, off and on again on a shown window. Both the widget and its native
  // window must stay visible through each change.
  for (bool on : {true, false, true}) {
    panel.setClickThrough(on);
    EXPECT_EQ(panel.isClickThrough(), on);
    EXPECT_EQ(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput), on);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.windowHandle()->isVisible());
  }
  // Set before the window exists, it is there once the window is made.
  PanelWindow later(Kind::floating, main);
  // Click-through set before the native window exists is kept and applied when orderFront creates
  // the window.
  later.setClickThrough(true);
  later.orderFront();
  ASSERT_TRUE(spinUntil([&] { return later.windowHandle() != nullptr; }));
  EXPECT_TRUE(later.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(PanelWindowTest, FadeInStartsFromZeroAndEndsOpaque) {
  PanelWindow panel(Kind::overlay, main);
  // fadeIn orders the panel in at once at alpha 0. Halfway through, alpha is about 0.5; at the end
  // it is 1, no fade is running and the window opacity matches.
  panel.fadeIn(secs(0.35));
  EXPECT_TRUE(panel.isOrderedIn());
  EXPECT_EQ(panel.alpha(), 0.0);
  main.advance(secs(0.175));
  EXPECT_NEAR(panel.alpha(), 0.5, 0.05);
  EXPECT_TRUE(panel.isFading());
  main.advance(secs(0.175));
  EXPECT_EQ(panel.alpha(), 1.0);
  EXPECT_FALSE(panel.isFading());
  EXPECT_NEAR(panel.windowOpacity(), 1.0, 0.01);
  // Fading in a shown panel blinks: it drops to 0 and comes back.
  panel.fadeIn(secs(0.35));
  EXPECT_EQ(panel.alpha(), 0.0);
  main.advance(secs(0.35));
  EXPECT_EQ(panel.alpha(), 1.0);
}

TEST_F(PanelWindowTest, FadeOutOrdersOutAtItsEndAndRestoresAlphaOne) {
  PanelWindow panel(Kind::floating, main);
  panel.orderFront();
  // Halfway through a 0.25 s fade out, the panel is still ordered in at about half alpha. At the
  // end it is ordered out and alpha is back to 1.
  panel.fadeOut(secs(0.25));
  main.advance(secs(0.125));
  EXPECT_TRUE(panel.isOrderedIn());
  EXPECT_NEAR(panel.alpha(), 0.5, 0.07);
  main.advance(secs(0.125));
  EXPECT_FALSE(panel.isOrderedIn());
  EXPECT_EQ(panel.alpha(), 1.0);
}

// The newer show or hide wins, whatever the older fade does when its time is up.
TEST_F(PanelWindowTest, ANewerShowOrHideIsNeverUndoneByAnOlderFade) {
  // Each case starts a fade, waits "after" seconds, then makes a second call. Two more seconds
  // outlast every fade here, so by then the panel must reflect only the second call, with alpha 1
  // and no fade left. A wait of zero checks a call made before the first fade has taken any step.
  struct Case {
    const char* name;
    std::function<void(PanelWindow&)> first;
    double after;  // seconds before the second call
    std::function<void(PanelWindow&)> second;
    bool shown;
  };
  const Case cases[] = {
      {"fade in during a fade out", [](PanelWindow& p) { p.fadeOut(secs(0.25)); }, 0.1,
       [](PanelWindow& p) { p.fadeIn(secs(0.25)); }, true},
      {"order front before a fade out's first step", [](PanelWindow& p) { p.fadeOut(secs(0.25)); }, 0.0,
       [](PanelWindow& p) { p.orderFront(); }, true},
      {"fade out during a fade in", [](PanelWindow& p) { p.fadeIn(secs(0.25)); }, 0.1,
       [](PanelWindow& p) { p.fadeOut(secs(0.25)); }, false},
      {"fade out during a fade out", [](PanelWindow& p) { p.fadeOut(secs(0.35)); }, 0.2,
       [](PanelWindow& p) { p.fadeOut(secs(0.25)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PanelWindow panel(Kind::floating, main);
    panel.orderFront();
    c.first(panel);
    main.advance(secs(c.after));
    c.second(panel);
    main.advance(secs(2));
    EXPECT_EQ(panel.isOrderedIn(), c.shown);
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_FALSE(panel.isFading());
  }
}

TEST_F(PanelWindowTest, APanelDestroyedMidFadeLeavesNothingBehindThatActs) {
  // The panel is freed 0.05 s into a 0.25 s fade. Advancing a further second runs whatever steps
  // were scheduled, and none of them may touch the freed panel.
  auto panel = std::make_unique<PanelWindow>(Kind::floating, main);
  panel->orderFront();
  panel->fadeOut(secs(0.25));
  main.advance(secs(0.05));
  panel.reset();
  main.advance(secs(1));  // pending steps find no fade
  SUCCEED();
}

TEST_F(PanelWindowTest, APanelRaisesAndActivatesOnAPressThatStillReachesItsContent) {
  // Records presses on the content.
  struct PressCounter : QObject {
    int presses = 0;
    // Returning false lets each event go on to the content, so counting does not change what it
    // receives.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++presses;
      return false;
    }
  } counter;
  // For each kind and both buttons, another window takes focus first. Then a press and a release
  // sent to the panel's native window must make the panel the focus window and deliver exactly one
  // press to the content.
  for (Kind kind : {Kind::overlay, Kind::floating}) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
      SCOPED_TRACE(kind == Kind::overlay ? "overlay" : "floating");
      PanelWindow panel(kind, main);
      panel.setFrame({600, 0, 400, 120});
      auto* content = new QWidget;
      content->installEventFilter(&counter);
      panel.setContent(content);
      panel.orderFront();
      ASSERT_TRUE(spinUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
      QWidget elsewhere;  // another window has the focus when the click comes
      elsewhere.show();
      elsewhere.activateWindow();
      ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == elsewhere.windowHandle(); }));
      int before = counter.presses;
      QPointF local(200, 60);
      QMouseEvent press(QEvent::MouseButtonPress, local, panel.mapToGlobal(local), button, button, Qt::NoModifier);
      QCoreApplication::sendEvent(panel.windowHandle(), &press);
      QMouseEvent release(QEvent::MouseButtonRelease, local, panel.mapToGlobal(local), button, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(panel.windowHandle(), &release);
      EXPECT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == panel.windowHandle(); }))
          << "button " << button;
      EXPECT_EQ(counter.presses, before + 1) << "the press reaches the content";
      // Waiting up to half a second for focus to leave the panel keeps the next round from
      // starting with it still focused.
      panel.orderOut();
      spinUntil([&] { return QGuiApplication::focusWindow() != panel.windowHandle(); },
                std::chrono::milliseconds(500));
    }
  }
}

// Inside Xvfb (see X11Session_test.cpp): the properties the X server holds for our windows.
class PanelWindowX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::inX11Session());
    // The X tests need an X session and all three tools; SetUp fails the test when any is absent.
    for (const char* tool : {"xprop", "xwininfo", "xdotool"}) ASSERT_TRUE(test::haveTool(tool)) << tool;
  }
  // Waits until the X server maps the window; returns its xwininfo.
  static std::string mapped(QWidget& w) {
    std::string info;
    spinUntil([&] {
      // xwininfo is polled until the window is viewable. If the wait times out, the last output is
      // still returned, and the caller's own check on it fails.
      info = test::runTool("xwininfo", {"-id", test::windowIdOf(w)}).out;
      return info.find("Map State: IsViewable") != std::string::npos;
    });
    return info;
  }
  QtMainQueue main;
};

TEST_F(PanelWindowX11, DISABLED_AFloatingPanelStaysAboveAndAsksForEveryDesktop) {
  PanelWindow panel(Kind::floating, main);
  panel.setFrame({296, 0, 248, 36});
  for (int round = 0; round < 2; ++round) {  // each map asks again
    SCOPED_TRACE(round == 0 ? "first show" : "shown again after a hide");
    panel.orderFront();
    std::string info = mapped(panel);
    ASSERT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
    EXPECT_EQ(test::xwininfoNumber(info, "Absolute upper-left X:"), 296) << info;
    EXPECT_EQ(test::xwininfoNumber(info, "Absolute upper-left Y:"), 0) << info;
    EXPECT_EQ(test::xwininfoNumber(info, "Width:"), 248) << info;
    EXPECT_EQ(test::xwininfoNumber(info, "Height:"), 36) << info;
    // A floating panel is left to the window manager, so override redirect must be off, unlike the
    // overlay's.
    EXPECT_NE(info.find("Override Redirect State: no"), std::string::npos) << info;
    std::string props = test::runTool("xprop", {"-id", test::windowIdOf(panel)}).out;
    EXPECT_EQ(test::lineWith(props, "_NET_WM_DESKTOP("), "_NET_WM_DESKTOP(CARDINAL) = 4294967295") << props;
    EXPECT_NE(test::lineWith(props, "_NET_WM_STATE(").find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
    // Focus on a click is the window manager's: it must be allowed to give it.
    EXPECT_NE(props.find("Client accepts input or input focus: True"), std::string::npos) << props;
    panel.orderOut();
    spinUntil([&] {
      return test::runTool("xwininfo", {"-id", test::windowIdOf(panel)}).out.find("IsUnMapped") != std::string::npos;
    });
  }
}

TEST_F(PanelWindowX11, DISABLED_AnOverlayIsOverrideRedirectAtItsFrame) {
  PanelWindow overlay(Kind::overlay, main);
  overlay.setFrame({540, 0, 200, 32});
  overlay.orderFront();
  std::string info = mapped(overlay);
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  EXPECT_EQ(test::xwininfoNumber(info, "Absolute upper-left X:"), 540) << info;
  EXPECT_EQ(test::xwininfoNumber(info, "Absolute upper-left Y:"), 0) << info;
  EXPECT_EQ(test::xwininfoNumber(info, "Width:"), 200) << info;
  EXPECT_EQ(test::xwininfoNumber(info, "Height:"), 32) << info;
}

TEST_F(PanelWindowX11, DISABLED_ClickThroughLetsClicksReachTheWindowBeneath) {
  struct PressCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++presses;
      return false;
    }
  } below, panelPresses;
  QWidget background(nullptr, Qt::Window | Qt::FramelessWindowHint);
  background.setGeometry(0, 0, 600, 400);
  background.installEventFilter(&below);
  background.show();
  mapped(background);

  PanelWindow panel(Kind::floating, main);
  panel.setFrame({100, 100, 200, 100});
  // The content draws no system background of its own.
  auto* content = new QWidget;
  content->setAttribute(Qt::WA_NoSystemBackground);
  content->installEventFilter(&panelPresses);
  panel.setContent(content);
  panel.orderFront();
  mapped(panel);

  struct Step {
    bool clickThrough;
    const char* receiver;
  };
  // With click-through off the panel gets the click; on, the click passes to the background
  // window; off again, the panel gets it. The points x = 190, 200 and 210 at y = 150 lie inside
  // both the panel at (100, 100, 200, 100) and the background at (0, 0, 600, 400).
  const Step steps[] = {{false, "panel"}, {true, "background"}, {false, "panel"}};
  int x = 180;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.clickThrough ? "click-through on" : "click-through off");
    x += 10;  // the server finds the window under the pointer again when the pointer moves
    panel.setClickThrough(step.clickThrough);
    // A short real-time wait lets the flag change reach the X server before the click.
    test::spinFor(std::chrono::milliseconds(100));
    EXPECT_NE(mapped(panel).find("IsViewable"), std::string::npos) << "the panel stays shown";
    int panelBefore = panelPresses.presses, belowBefore = below.presses;
    ASSERT_EQ(test::runTool("xdotool", {"mousemove", QString::number(x), "150", "click", "1"}).exitCode, 0);
    bool wantPanel = std::string(step.receiver) == "panel";
    EXPECT_TRUE(spinUntil([&] {
      return wantPanel ? panelPresses.presses > panelBefore : below.presses > belowBefore;
    })) << "expected the " << step.receiver << " to get the click";
    // Exactly one window gets each click, so a click is neither lost, delivered twice, nor seen by
    // both.
    EXPECT_EQ(panelPresses.presses - panelBefore, wantPanel ? 1 : 0);
    EXPECT_EQ(below.presses - belowBefore, wantPanel ? 0 : 1);
  }
}

}  // namespace
}  // namespace cw
