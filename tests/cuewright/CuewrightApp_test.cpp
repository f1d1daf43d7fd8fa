// The application as a user starts it: the real executable on a real X server (Xvfb, xcb
// platform), a fresh configuration folder, its windows read back with xwininfo, its
// preferences file read as it lies on disk, and SIGTERM for the end. The checks run in a
// child inside Xvfb (runInXvfbSession); every wait is bounded.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/panels/PanelPlacement.h"
#include "tests/cuewright/detail/AppRun.h"
#include "tests/cuewright/detail/XwdImage.h"
#include "tests/ui/detail/X11Tools.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

using namespace std::chrono_literals;

TEST(CuewrightAppX11, DISABLED_ShowsThePanelsArmsTheLaunchGuardAndQuitsCleanlyOnSigterm) {
  ASSERT_TRUE(inX11Session());
  // A fresh folder; its only preference keeps the scheduled update check off the network.
  AppRun app(nlohmann::json{{"cw.autoCheckUpdates", false}});

  auto ws = app.waitForWindows(3);
  ASSERT_EQ(ws.size(), 3u) << describe(appWindows()) << app.output();
  // Armed at once: false is on disk by the time the panels are up.
  EXPECT_TRUE(waitFor([&] { return app.stored("cw.launchClean") == false; }, 3s)) << app.stored("cw.launchClean");
  EXPECT_EQ(app.stored("cw.autoCheckUpdates"), false) << "the file was read, not replaced";

  const XWindow* tele = mainPanel(ws);
  ASSERT_NE(tele, nullptr) << describe(ws);
  EXPECT_FALSE(tele->overrideRedirect) << "the floating panel is a managed window";
  ScreenInfo screen;
  screen.frame = Rect{0, 0, kScreenWidth, kScreenHeight};
  // The floating panel is exactly notchPanelWidth wide (body plus both flares).
  const double width = tele->frame.width;
  const Rect teleExpected = teleprompterPanelFrame(screen, width, tele->frame.height + kFloatingPanelHeightCut);
  EXPECT_EQ(tele->frame.x, teleExpected.x);
  EXPECT_EQ(tele->frame.y, teleExpected.y);
  EXPECT_NEAR(tele->frame.x + width / 2, kScreenWidth / 2, 1) << "centred: no housing on this screen";

  const Rect controls = controlsPanelFrame(screen, width);
  const Rect recording = recordingPanelFrame(screen, width, false, false);
  const XWindow* first = windowOfSize(ws, kSidePanelWidth, kSidePanelHeight);
  const XWindow* second = windowOfSize(ws, kSidePanelWidth, kSidePanelHeight, first);
  ASSERT_TRUE(first && second) << describe(ws);
  const XWindow* left = first->frame.x < second->frame.x ? first : second;
  const XWindow* right = left == first ? second : first;
  EXPECT_EQ(left->frame, controls) << describe(ws);
  EXPECT_EQ(right->frame, recording) << describe(ws);

  // Still false until 5 s after launch, then true.
  EXPECT_TRUE(waitFor([&] { return app.stored("cw.launchClean") == true; }, kLaunchCleanTimeout))
      << app.stored("cw.launchClean");

  EXPECT_EQ(app.terminate(), 0) << app.output();
  EXPECT_EQ(app.stored("cw.launchClean"), true);
}

TEST(CuewrightAppX11, DISABLED_NotchModeWithAHousingShowsTheNotchPanelAndAnEarlyQuitLeavesTheGuardClean) {
  ASSERT_TRUE(inX11Session());
  AppRun app(nlohmann::json{{"cw.notchMode", true}, {"cw.autoCheckUpdates", false}}, "200x32");

  auto ws = app.waitForWindows(3);
  ASSERT_EQ(ws.size(), 3u) << describe(appWindows()) << app.output();
  const XWindow* notch = mainPanel(ws);
  ASSERT_NE(notch, nullptr) << describe(ws);
  EXPECT_TRUE(notch->overrideRedirect) << describe(ws);
  EXPECT_EQ(notch->frame.y, 0) << "hangs from the top edge";
  EXPECT_NEAR(notch->frame.x + notch->frame.width / 2, kScreenWidth / 2, 1) << "centred on the housing";
  // The floating teleprompter is not shown beside it.
  for (const auto& w : ws) {
    if (&w == notch) continue;
    EXPECT_EQ(w.frame.width, kSidePanelWidth) << describe(ws);
    EXPECT_EQ(w.frame.height, kSidePanelHeight) << describe(ws);
    EXPECT_FALSE(w.overrideRedirect);
  }

  // Written within the store's 100 ms coalescing, well within the first 5 s.
  ASSERT_TRUE(waitFor([&] { return app.stored("cw.launchClean") == false; }, 2s)) << app.stored("cw.launchClean");
  EXPECT_EQ(app.terminate(), 0) << app.output();
  EXPECT_EQ(app.stored("cw.launchClean"), true) << "a normal quit marks the launch clean";
  EXPECT_EQ(app.stored("cw.notchMode"), true);
}

TEST(CuewrightAppX11, DISABLED_QuitFromTheMenuTakesTheNormalQuitPath) {
  ASSERT_TRUE(inX11Session());
  if (!haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  AppRun app(nlohmann::json{{"cw.autoCheckUpdates", false}});
  auto ws = app.waitForWindows(3);
  ASSERT_EQ(ws.size(), 3u) << describe(appWindows()) << app.output();
  ASSERT_TRUE(waitFor([&] { return app.stored("cw.launchClean") == false; }, 2s));

  // Xvfb has no tray: the menu opens from a panel's context menu.
  const XWindow* panel = windowOfSize(ws, kSidePanelWidth, kSidePanelHeight);
  ASSERT_NE(panel, nullptr) << describe(ws);
  const QString x = QString::number(panel->frame.x + panel->frame.width / 2);
  const QString y = QString::number(panel->frame.y + panel->frame.height / 2);
  ASSERT_EQ(runTool("xdotool", {"mousemove", x, y, "click", "3"}).exitCode, 0);
  ASSERT_TRUE(waitFor([&] { return viewable(appWindows()).size() == 4; }, 3s)) << describe(appWindows());
  // Up from no selection picks the last item, "Quit cuewright".
  ASSERT_EQ(runTool("xdotool", {"key", "Up", "Return"}).exitCode, 0);

  EXPECT_EQ(app.waitForExit(), 0) << app.output();
  EXPECT_EQ(app.stored("cw.launchClean"), true) << "quit within 5 s still marks the launch clean";
}

TEST(CuewrightAppX11, DISABLED_ASecondStartBringsTheRunningCopyForwardAndEnds) {
  ASSERT_TRUE(inX11Session());
  AppRun first(nlohmann::json{{"cw.autoCheckUpdates", false}});
  const auto ws = first.waitForWindows(3);
  ASSERT_EQ(ws.size(), 3u) << describe(appWindows()) << first.output();

  AppRun second(first.user());
  EXPECT_EQ(second.waitForExit(), 0) << second.output();
  EXPECT_NE(second.output().find("cuewright is already running: it comes forward"), std::string::npos)
      << second.output();
  EXPECT_TRUE(waitFor([&] { return first.output().find("coming forward") != std::string::npos; }, 3s))
      << first.output();

  // The running copy is otherwise unaffected: the same three windows, and a clean quit.
  EXPECT_TRUE(first.running()) << first.output();
  const auto after = viewable(appWindows());
  ASSERT_EQ(after.size(), 3u) << describe(appWindows());
  for (const auto& w : ws)
    EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                            [&](const XWindow& a) { return a.id == w.id && a.frame == w.frame; }))
        << w.id << " moved or went:\n" << describe(after);
  EXPECT_EQ(first.terminate(), 0) << first.output();
  EXPECT_EQ(first.stored("cw.launchClean"), true);
}

TEST(CuewrightAppX11, DISABLED_TheEyelineAtLaunchOpensASyntheticCameraAndTheQuitClosesIt) {
  ASSERT_TRUE(inX11Session());
  QProcessEnvironment camera;
  camera.insert("CUEWRIGHT_CAMERA", "synthetic:Desk=640x480@1-30");
  AppRun app(nlohmann::json{{"cw.autoCheckUpdates", false}, {"cw.eyelineEnabled", true}}, {}, camera);
  EXPECT_TRUE(app.waitForOutput("Camera \"Desk\" opened: 640x480", 10s)) << app.output();
  EXPECT_EQ(app.terminate(), 0) << app.output();
  EXPECT_NE(app.output().find("Camera \"Desk\" closed"), std::string::npos) << app.output();
}

TEST(CuewrightAppX11, DISABLED_WithNoCameraTheEyelineDropsBackAndTheQuitIsClean) {
  ASSERT_TRUE(inX11Session());
  std::error_code ec;
  bool cameraNodes = false;
  for (const auto& e : std::filesystem::directory_iterator("/dev", ec))
    cameraNodes = cameraNodes || e.path().filename().string().rfind("video", 0) == 0;
  if (cameraNodes) GTEST_SKIP() << "this machine has video nodes";
  AppRun app(nlohmann::json{{"cw.autoCheckUpdates", false}, {"cw.eyelineEnabled", true}});
  EXPECT_TRUE(app.waitForOutput("No cameras available \u2014 eyeline disabled", 10s)) << app.output();
  EXPECT_EQ(app.terminate(), 0) << app.output();
}

// ---- The remote tab end to end ----

constexpr int kSidebarWidthPx = 168;  // the settings window's sidebar, at one pixel a point
constexpr int kSidebarSpacingPx = 2;
constexpr int kRemoteRowIndex = 4;    // Panel, Scripts, Font, Playback, Remote: no gap before it
constexpr QRgb kReadyGreen = 0x34c759;

bool near(std::uint32_t rgb, std::uint32_t want, int tolerance = 8) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((rgb >> shift) & 0xff), b = static_cast<int>((want >> shift) & 0xff);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

bool saturated(std::uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xff), g = static_cast<int>(rgb >> 8 & 0xff), b = static_cast<int>(rgb & 0xff);
  return std::max({r, g, b}) - std::min({r, g, b}) > 80;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
  void add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    ++count;
  }
  [[nodiscard]] bool empty() const { return count == 0; }
  [[nodiscard]] int centreX() const { return (left + right) / 2; }
  [[nodiscard]] int centreY() const { return (top + bottom) / 2; }
};

// The detail area's pixels that pass `keep`, as one box.
Box detailPixels(const XwdImage& shot, const std::function<bool(std::uint32_t)>& keep) {
  Box box;
  for (int y = 0; y < shot.height; ++y)
    for (int x = kSidebarWidthPx + 2; x < shot.width; ++x)
      if (keep(shot.rgb(x, y))) box.add(x, y);
  return box;
}

// The Start/Stop button: the one filled, strongly coloured area in the right half of the tab
// (the status dots sit at its left edge).
Box toggleButton(const XwdImage& shot) {
  Box box;
  for (int y = 0; y < shot.height; ++y)
    for (int x = (kSidebarWidthPx + shot.width) / 2; x < shot.width; ++x)
      if (saturated(shot.rgb(x, y)) && !near(shot.rgb(x, y), kReadyGreen, 40)) box.add(x, y);
  return box;
}

// The highlighted sidebar entry's rows, seen at the right end of its box where no text is:
// the first run of at least ten tinted rows (the dividers between groups are one row).
Box highlightedEntry(const XwdImage& shot) {
  const int x = kSidebarWidthPx - 14;
  const std::uint32_t background = shot.rgb(2, shot.height / 2);
  Box run;
  for (int y = 0; y < shot.height; ++y) {
    if (!near(shot.rgb(x, y), background, 3)) {
      run.add(x, y);
      continue;
    }
    if (run.count >= 10) return run;
    run = Box{};
  }
  return run.count >= 10 ? run : Box{};
}

// What zbarimg reads in the picture; empty when nothing.
std::string zbarRead(const XwdImage& shot, const QString& dir) {
  const QString path = dir + "/window.ppm";
  if (!shot.savePPM(path.toStdString())) return {};
  ToolRun run = runTool("zbarimg", {"--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", path});
  while (!run.out.empty() && (run.out.back() == '\n' || run.out.back() == '\r')) run.out.pop_back();
  return run.exitCode == 0 ? run.out : std::string();
}

TEST(CuewrightAppX11, DISABLED_TheRemoteTabStartsTheServerThatAPhoneBrowserDrives) {
  ASSERT_TRUE(inX11Session());
  for (const char* tool : {"xdotool", "xwd", "zbarimg", "node"})
    if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string source = CW_SOURCE_DIR;
  if (!std::filesystem::exists(source + "/node_modules/playwright-core") || !std::filesystem::exists("/usr/bin/chromium"))
    GTEST_SKIP() << "playwright-core (npm ci) or chromium is missing";
  QTemporaryDir dir;
  QProcessEnvironment env;
  env.insert("CUEWRIGHT_REMOTE_LOOPBACK", "1");
  AppRun app(nlohmann::json{{"cw.autoCheckUpdates", false}}, {}, env);
  auto ws = app.waitForWindows(3);
  ASSERT_EQ(ws.size(), 3u) << describe(appWindows()) << app.output();

  // Xvfb has no tray: the menu opens from a panel's context menu; its second item is Settings.
  const XWindow* panel = windowOfSize(ws, kSidePanelWidth, kSidePanelHeight);
  ASSERT_NE(panel, nullptr) << describe(ws);
  ASSERT_EQ(runTool("xdotool", {"mousemove", QString::number(panel->frame.x + panel->frame.width / 2),
                                QString::number(panel->frame.y + panel->frame.height / 2), "click", "3"})
                .exitCode,
            0);
  ASSERT_TRUE(waitFor([&] { return viewable(appWindows()).size() == 4; }, 3s)) << describe(appWindows());
  ASSERT_EQ(runTool("xdotool", {"key", "Down", "Down", "Return"}).exitCode, 0);
  std::optional<XWindow> settings;
  ASSERT_TRUE(waitFor([&] {
    for (const XWindow& w : viewable(appWindows(kSettingsWindowMark)))
      if (w.frame.width == 800 && w.frame.height == 560) settings = w;
    return settings.has_value();
  }, 5s)) << describe(appWindows(kSettingsWindowMark));

  // The window opens on Panel; Remote is four rows further down.
  std::optional<XwdImage> shot;
  Box panelRow;
  ASSERT_TRUE(waitFor([&] {
    shot = XwdImage::capture(settings->id);
    return shot && !(panelRow = highlightedEntry(*shot)).empty();
  }, 5s));
  const int rowHeight = panelRow.bottom - panelRow.top + 1;
  const int remoteY = panelRow.top + kRemoteRowIndex * (rowHeight + kSidebarSpacingPx) + rowHeight / 2;
  ASSERT_TRUE(click(*settings, kSidebarWidthPx / 2, remoteY));

  // Remote shows its Start button; it is pressed.
  Box start;
  ASSERT_TRUE(waitFor([&] {
    shot = XwdImage::capture(settings->id);
    if (!shot) return false;
    const Box row = highlightedEntry(*shot);
    start = toggleButton(*shot);
    return std::abs(row.centreY() - remoteY) <= 2 && !start.empty();
  }, 5s)) << "the Remote entry is selected and its tab shows";
  ASSERT_TRUE(click(*settings, start.centreX(), start.centreY()));

  // Ready: the green dot, and the QR code of the address.
  std::string url;
  ASSERT_TRUE(waitFor([&] {
    shot = XwdImage::capture(settings->id);
    if (!shot || detailPixels(*shot, [](std::uint32_t c) { return near(c, kReadyGreen); }).count < 20) return false;
    url = zbarRead(*shot, dir.path());
    return !url.empty();
  }, 10s)) << app.output();
  EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  EXPECT_NE(url.find("/remote?key="), std::string::npos) << url;

  // A phone's browser opens that address and plays and pauses the teleprompter.
  QProcess node;
  node.setWorkingDirectory(QString::fromStdString(source));
  node.start("timeout", {"60", "node", QString::fromStdString(source + "/tests/cuewright/detail/remote_play.mjs"),
                         QString::fromStdString(url)});
  ASSERT_TRUE(node.waitForFinished(70000));
  const std::string played = node.readAllStandardOutput().toStdString();
  ASSERT_EQ(node.exitCode(), 0) << played << node.readAllStandardError().toStdString();
  const auto report = nlohmann::json::parse(played, nullptr, false);
  ASSERT_TRUE(report.is_object()) << played;
  EXPECT_EQ(report["status"], 200);
  EXPECT_EQ(report["before"], false);
  EXPECT_EQ(report["afterFirst"], true) << "play reached the model, and its state came back";
  EXPECT_EQ(report["afterSecond"], false);

  // Stop: back to stopped, the accent Start button and no QR code.
  shot = XwdImage::capture(settings->id);
  ASSERT_TRUE(shot);
  const Box stop = toggleButton(*shot);
  ASSERT_FALSE(stop.empty());
  const auto isRed = [](std::uint32_t c) { return (c >> 16 & 0xff) > 200 && (c >> 8 & 0xff) < 110 && (c & 0xff) < 110; };
  EXPECT_TRUE(isRed(shot->rgb(stop.left + 3, stop.centreY()))) << std::hex << shot->rgb(stop.left + 3, stop.centreY());
  ASSERT_TRUE(click(*settings, stop.centreX(), stop.centreY()));
  int green = -1;
  std::string code;
  ASSERT_TRUE(waitFor([&] {
    shot = XwdImage::capture(settings->id);
    if (!shot) return false;
    green = detailPixels(*shot, [](std::uint32_t c) { return near(c, kReadyGreen); }).count;
    code = zbarRead(*shot, dir.path());
    return green == 0 && code.empty();
  }, 5s)) << "Stop at " << stop.left << "," << stop.top << "-" << stop.right << "," << stop.bottom << " (" << stop.count
          << " pixels); green pixels " << green << ", code \"" << code << "\"";
  const Box startAgain = toggleButton(*shot);
  ASSERT_FALSE(startAgain.empty());
  EXPECT_FALSE(isRed(shot->rgb(startAgain.left + 3, startAgain.centreY()))) << "Start is tinted with the accent";

  EXPECT_EQ(app.terminate(), 0) << app.output();
}

TEST(CuewrightApp, OnARealXServer) {
  if (!haveTool("xwininfo")) GTEST_SKIP() << "xwininfo is not installed";
  runInXvfbSession("CuewrightAppX11.*", 240s);
}

}  // namespace
}  // namespace cw::test
