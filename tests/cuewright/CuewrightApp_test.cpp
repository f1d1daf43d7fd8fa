// The application as a user starts it: the real executable on a real X server (Xvfb, xcb
// platform), a fresh configuration folder, its windows read back with xwininfo, its
// preferences file read as it lies on disk, and SIGTERM for the end. The checks run in a
// child inside Xvfb (runInXvfbSession); every wait is bounded.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/panels/PanelPlacement.h"
#include "tests/ui/detail/X11Tools.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

using namespace std::chrono_literals;

constexpr double kScreenWidth = 1280;  // the session's screen: 1280 x 1024
constexpr double kScreenHeight = 1024;
constexpr auto kWindowsTimeout = 30s;     // slack for the sanitizers on a busy two-core machine
constexpr auto kLaunchCleanTimeout = 12s;  // 5 s after launch, with slack
constexpr int kQuitTimeoutMs = 5000;

struct XWindow {
  std::string id;
  Rect frame;
  bool viewable = false;
  bool overrideRedirect = false;
};

// The application's top-level windows, as the X server has them now.
std::vector<XWindow> appWindows() {
  std::vector<XWindow> out;
  const ToolRun tree = runTool("xwininfo", {"-root", "-children"});
  // "     0x20000f "cuewright": ("cuewright" "cuewright")  248x36+1206+0  +1206+0"
  static const std::string kMark = R"("cuewright": ("cuewright" "cuewright"))";
  std::istringstream lines(tree.out);
  for (std::string l; std::getline(lines, l);) {
    const auto mark = l.find(kMark);
    const auto idAt = l.find("0x");
    if (mark == std::string::npos || idAt == std::string::npos || idAt > mark) continue;
    XWindow w;
    w.id = l.substr(idAt, l.find(' ', idAt) - idAt);
    const ToolRun info = runTool("xwininfo", {"-id", QString::fromStdString(w.id)});
    w.frame = Rect{static_cast<double>(xwininfoNumber(info.out, "Absolute upper-left X:")),
                   static_cast<double>(xwininfoNumber(info.out, "Absolute upper-left Y:")),
                   static_cast<double>(xwininfoNumber(info.out, "Width:")),
                   static_cast<double>(xwininfoNumber(info.out, "Height:"))};
    w.viewable = lineWith(info.out, "Map State:").find("IsViewable") != std::string::npos;
    w.overrideRedirect = lineWith(info.out, "Override Redirect State:").find("yes") != std::string::npos;
    out.push_back(w);
  }
  return out;
}

std::vector<XWindow> viewable(const std::vector<XWindow>& all) {
  std::vector<XWindow> out;
  for (const auto& w : all)
    if (w.viewable && w.frame.width > 1) out.push_back(w);
  return out;
}

std::string describe(const std::vector<XWindow>& ws) {
  std::string s;
  for (const auto& w : ws)
    s += w.id + " " + std::to_string(w.frame.width) + "x" + std::to_string(w.frame.height) + "+" +
         std::to_string(w.frame.x) + "+" + std::to_string(w.frame.y) + (w.viewable ? " viewable" : " unmapped") +
         (w.overrideRedirect ? " override-redirect" : "") + "\n";
  return s;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// One user's folders: home, configuration and runtime folder (where the running copy is found).
struct UserFolders {
  QTemporaryDir home, config, runtime;

  [[nodiscard]] std::filesystem::path prefsPath() const {
    return std::filesystem::path(config.path().toStdString()) / "cuewright" / "preferences.json";
  }
};

// One run of the application, by default for a user of its own. Its output goes to a file, so
// it is there to read whenever a check fails and a chatty run never waits on a full pipe.
class AppRun {
 public:
  // `camera`: the value of CUEWRIGHT_CAMERA; empty: unset (the machine's V4L2 cameras).
  explicit AppRun(std::optional<nlohmann::json> prefs = std::nullopt, QString housing = {}, QString camera = {})
      : AppRun(std::make_shared<UserFolders>(), std::move(prefs), std::move(housing), std::move(camera)) {}
  // Another start for the same user.
  explicit AppRun(std::shared_ptr<UserFolders> user, std::optional<nlohmann::json> prefs = std::nullopt,
                  QString housing = {}, QString camera = {})
      : user_(std::move(user)) {
    EXPECT_TRUE(user_->home.isValid() && user_->config.isValid() && user_->runtime.isValid() && log_.open());
    if (prefs) {
      std::filesystem::create_directories(prefsPath().parent_path());
      std::ofstream(prefsPath()) << prefs->dump();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", user_->config.path());
    env.insert("XDG_RUNTIME_DIR", user_->runtime.path());
    env.insert("HOME", user_->home.path());
    env.remove("QT_QPA_PLATFORM");  // the application picks xcb itself
    if (housing.isEmpty()) env.remove("CUEWRIGHT_CAMERA_HOUSING");
    else env.insert("CUEWRIGHT_CAMERA_HOUSING", housing);
    if (camera.isEmpty()) env.remove("CUEWRIGHT_CAMERA");
    else env.insert("CUEWRIGHT_CAMERA", camera);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(log_.fileName());
    process_.start(CW_CUEWRIGHT_PATH, QStringList{});
    EXPECT_TRUE(process_.waitForStarted(kQuitTimeoutMs));
  }
  ~AppRun() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(kQuitTimeoutMs);
    }
  }

  [[nodiscard]] const std::shared_ptr<UserFolders>& user() const { return user_; }
  [[nodiscard]] std::filesystem::path prefsPath() const { return user_->prefsPath(); }
  // The stored value of `key`, read from the file as it is now; null when absent or unreadable.
  [[nodiscard]] nlohmann::json stored(const std::string& key) const {
    std::ifstream in(prefsPath());
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains(key)) return nullptr;
    return doc[key];
  }
  // The visible windows once at least `count` are up; what there is on time-out, or as soon
  // as the process has ended.
  std::vector<XWindow> waitForWindows(std::size_t count) {
    std::vector<XWindow> ws;
    waitFor([&] { return (ws = viewable(appWindows())).size() >= count || !running(); }, kWindowsTimeout);
    return ws;
  }
  [[nodiscard]] bool running() { return process_.state() != QProcess::NotRunning && !process_.waitForFinished(0); }
  // SIGTERM, then the exit code; -1 when it did not end normally in time.
  int terminate() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(kQuitTimeoutMs) || process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
  }
  // The exit code once it ends by itself; -1 when it did not end normally in time.
  int waitForExit() {
    if (!process_.waitForFinished(kQuitTimeoutMs) || process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
  }
  // How it stands, then everything it wrote so far.
  [[nodiscard]] std::string output() {
    std::string state = "running";
    if (!running())
      state = process_.exitStatus() == QProcess::NormalExit ? "exited with " + std::to_string(process_.exitCode())
                                                            : std::string("crashed");
    std::ifstream in(log_.fileName().toStdString());
    return "[cuewright " + state + "]\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits until it has written `text`; false on time-out.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    return waitFor([&] { return output().find(text) != std::string::npos; }, timeout);
  }

 private:
  std::shared_ptr<UserFolders> user_;
  QTemporaryFile log_;
  QProcess process_;
};

const XWindow* windowOfSize(const std::vector<XWindow>& ws, double w, double h, const XWindow* other = nullptr) {
  for (const auto& x : ws)
    if (&x != other && x.frame.width == w && x.frame.height == h) return &x;
  return nullptr;
}

// The floating teleprompter is the one window that is not 248 x 36.
const XWindow* mainPanel(const std::vector<XWindow>& ws) {
  for (const auto& x : ws)
    if (!(x.frame.width == kSidePanelWidth && x.frame.height == kSidePanelHeight)) return &x;
  return nullptr;
}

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
  AppRun app(nlohmann::json{{"cw.autoCheckUpdates", false}, {"cw.eyelineEnabled", true}}, {},
             "synthetic:Desk=640x480@1-30");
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

TEST(CuewrightApp, OnARealXServer) {
  if (!haveTool("xwininfo")) GTEST_SKIP() << "xwininfo is not installed";
  runInXvfbSession("CuewrightAppX11.*", 180s);
}

}  // namespace
}  // namespace cw::test
