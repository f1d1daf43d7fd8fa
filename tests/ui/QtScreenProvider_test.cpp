/*
 * Tests how QtScreenProvider turns Qt's screens into ScreenInfo values: frames in logical pixels
 * with y growing downwards, a nonzero display ID from stableDisplayID over name, model and serial,
 * and a simulated housing applied to the primary screen only. The offscreen fixture relies on
 * three fixed screens; the X11 tests change monitors through xrandr and spin the event loop until
 * screensChanged fires.
 */
#include "platform/ui/QtScreenProvider.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/foundation/Log.h"
#include "platform/ui/StableDisplayID.h"
#include "tests/ui/detail/QtTestSupport.h"
#include "tests/ui/detail/X11Tools.h"

namespace cw {
namespace {

// The screens of kOffscreenScreensJson.
class QtScreenProviderOffscreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under X11 the screens are the X server's, so the fixed names and frames below would not
    // hold; the test is skipped rather than failed.
    if (test::inX11Session()) GTEST_SKIP() << "needs the offscreen screens";
  }
};

TEST_F(QtScreenProviderOffscreen, ReportsEveryScreenInLogicalPixelsYDown) {
  QtScreenProvider provider;
  auto screens = provider.screens();
  ASSERT_EQ(screens.size(), 3u);

  struct Expected {
    const char* name;
    Rect frame;
    double dpr;
  };
  // The Right screen has a devicePixelRatio of 2, yet its frame is its logical size 2560x1440, not
  // its device pixels.
  const Expected expected[] = {
      {"Left", {0, 0, 1920, 1080}, 1},
      {"Right", {1920, 0, 2560, 1440}, 2},
      {"fxdsatwp", {0, -900, 1440, 900}, 1},  // above the primary: negative y, not flipped
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(screens[i].name, expected[i].name);
    EXPECT_EQ(screens[i].frame, expected[i].frame);
    EXPECT_EQ(screens[i].devicePixelRatio, expected[i].dpr);
    EXPECT_EQ(screens[i].topInset, 0) << "Linux reports no housing of its own";
    EXPECT_FALSE(screens[i].auxiliaryTopLeftArea.has_value());
    EXPECT_FALSE(screens[i].auxiliaryTopRightArea.has_value());
  }
}

TEST_F(QtScreenProviderOffscreen, DisplayIdsAreStableDistinctAndNeverZero) {
  // Two separate providers must give equal IDs, so an ID depends only on the screen and not on
  // provider state.
  QtScreenProvider first;
  QtScreenProvider second;
  auto a = first.screens();
  auto b = second.screens();
  ASSERT_EQ(a.size(), 3u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_TRUE(a[i].displayID.has_value());
    EXPECT_NE(*a[i].displayID, 0u);
    EXPECT_EQ(a[i].displayID, b[i].displayID);
    // Qt's screen at the same index supplies model and serial, so this relies on screens() keeping
    // Qt's order.
    QScreen* qs = QGuiApplication::screens().at(static_cast<int>(i));
    EXPECT_EQ(*a[i].displayID,
              stableDisplayID(a[i].name, qs->model().toStdString(), qs->serialNumber().toStdString()));
  }
  EXPECT_NE(a[0].displayID, a[1].displayID);
  EXPECT_NE(a[1].displayID, a[2].displayID);
  // The third screen's name hashes to zero, and zero is never reported, so its ID comes out as 1.
  EXPECT_EQ(a[2].displayID, 1u) << "the name whose hash is 0";
}

TEST_F(QtScreenProviderOffscreen, TheMainScreenIsThePrimaryScreen) {
  QtScreenProvider provider;
  auto main = provider.mainScreen();
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->name, QGuiApplication::primaryScreen()->name().toStdString());
  // mainScreen must equal the first entry, so screens() lists the primary screen first.
  EXPECT_EQ(*main, provider.screens().front());
}

TEST_F(QtScreenProviderOffscreen, ASimulatedHousingBelongsToThePrimaryScreenOnly) {
  // On the 1920-wide primary a 200-wide housing leaves (1920 - 200) / 2 = 860 on each side, so the
  // right area starts at 860 + 200 = 1060.
  QtScreenProvider provider(SimulatedHousing{200, 32});
  auto screens = provider.screens();
  ASSERT_EQ(screens.size(), 3u);
  const ScreenInfo& primary = screens[0];
  EXPECT_EQ(primary.topInset, 32);
  EXPECT_EQ(primary.auxiliaryTopLeftArea, (Rect{0, 0, 860, 32}));
  EXPECT_EQ(primary.auxiliaryTopRightArea, (Rect{1060, 0, 860, 32}));
  for (std::size_t i = 1; i < screens.size(); ++i) {
    EXPECT_EQ(screens[i].topInset, 0) << screens[i].name;
    EXPECT_FALSE(screens[i].auxiliaryTopLeftArea.has_value());
  }
  EXPECT_EQ(provider.mainScreen(), primary);
  // Everything else about the primary screen is as without a housing.
  ScreenInfo plain = QtScreenProvider().screens()[0];
  EXPECT_EQ(primary.frame, plain.frame);
  EXPECT_EQ(primary.displayID, plain.displayID);
}

TEST_F(QtScreenProviderOffscreen, AHousingTooLargeForThePrimaryScreenIsIgnoredAndLoggedOnce) {
  ScopedLogCapture capture;
  // A housing as wide as the 1920-wide primary leaves no room beside it and is dropped; the record
  // must appear once although both screens() and mainScreen() are called.
  QtScreenProvider provider(SimulatedHousing{1920, 32});
  EXPECT_EQ(provider.screens()[0].topInset, 0);
  EXPECT_EQ(provider.mainScreen()->topInset, 0);
  auto records = capture.sink().records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message,
            "Ignoring CUEWRIGHT_CAMERA_HOUSING=1920x32: it does not fit the primary screen \"Left\"");
}

TEST_F(QtScreenProviderOffscreen, NothingIsReportedWhileNothingChanges) {
  QtScreenProvider provider;
  int count = 0;
  // The lambda captures count by reference, so the token is cancelled before count goes out of
  // scope.
  Cancellable token = provider.screensChanged().sink([&](Unit) { ++count; });
  // Runs the event loop for 20 ms so any queued notification would have been delivered.
  test::spinFor(std::chrono::milliseconds(20));
  EXPECT_EQ(count, 0) << "nothing changed";
  token.cancel();
}

// Inside Xvfb (see X11Session_test.cpp): monitors added and removed through RandR.
TEST(QtScreenProviderX11, DISABLED_AddedAndRemovedMonitorsAreReported) {
  ASSERT_TRUE(test::inX11Session());
  if (!test::haveTool("xrandr")) GTEST_SKIP() << "xrandr is not installed";
  QtScreenProvider provider;
  int notifications = 0;
  Cancellable token = provider.screensChanged().sink([&](Unit) { ++notifications; });
  auto named = [&](const std::string& name) -> std::optional<ScreenInfo> {
    for (const auto& s : provider.screens())
      if (s.name == name) return s;
    return std::nullopt;
  };
  ASSERT_FALSE(named("CwTest"));

  // The geometry is width/mm x height/mm + x + y, so this adds a 640x1024 monitor at x 640 with no
  // output behind it.
  ASSERT_EQ(test::runTool("xrandr", {"--setmonitor", "CwTest", "640/170x1024/270+640+0", "none"}).exitCode, 0);
  ASSERT_TRUE(test::spinUntil([&] { return notifications > 0 && named("CwTest"); }));
  auto added = named("CwTest");
  EXPECT_EQ(added->frame, (Rect{640, 0, 640, 1024}));
  ASSERT_TRUE(added->displayID.has_value());
  EXPECT_NE(*added->displayID, 0u);
  for (QScreen* qs : QGuiApplication::screens()) {
    if (qs->name() != "CwTest") continue;
    EXPECT_EQ(*added->displayID, stableDisplayID("CwTest", qs->model().toStdString(), qs->serialNumber().toStdString()));
  }
  EXPECT_TRUE(provider.mainScreen().has_value());

  // Notifications from the addition are already in before, so only a later one counts as the
  // removal.
  int before = notifications;
  ASSERT_EQ(test::runTool("xrandr", {"--delmonitor", "CwTest"}).exitCode, 0);
  ASSERT_TRUE(test::spinUntil([&] { return notifications > before && !named("CwTest"); }));
  EXPECT_FALSE(provider.screens().empty());
}

// Inside Xvfb: the output switched to a smaller mode.
TEST(QtScreenProviderX11, DISABLED_AResolutionChangeIsReported) {
  ASSERT_TRUE(test::inX11Session());
  if (!test::haveTool("xrandr")) GTEST_SKIP() << "xrandr is not installed";
  QtScreenProvider provider;
  int notifications = 0;
  Cancellable token = provider.screensChanged().sink([&](Unit) { ++notifications; });
  auto before = provider.mainScreen();
  ASSERT_TRUE(before.has_value());
  // Assumes the Xvfb screen starts at 1280x1024, which is restored at the end.
  ASSERT_EQ(before->frame, (Rect{0, 0, 1280, 1024}));
  const QString output = QString::fromStdString(before->name);
  ASSERT_EQ(test::runTool("xrandr", {"--newmode", "cw1024x768", "63.50", "1024", "1072", "1176", "1328", "768", "771",
                                     "775", "798", "-hsync", "+vsync"})
                .exitCode,
            0);
  ASSERT_EQ(test::runTool("xrandr", {"--addmode", output, "cw1024x768"}).exitCode, 0);
  ASSERT_EQ(test::runTool("xrandr", {"--output", output, "--mode", "cw1024x768"}).exitCode, 0);
  ASSERT_TRUE(test::spinUntil([&] { return notifications > 0 && provider.mainScreen()->frame.width == 1024; }));
  auto after = provider.mainScreen();
  EXPECT_EQ(after->frame, (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(after->displayID, before->displayID) << "a new resolution is the same display";
  // Puts the original mode back for later tests; its result is not checked.
  test::runTool("xrandr", {"--output", output, "--mode", "1280x1024"});
}

}  // namespace
}  // namespace cw
