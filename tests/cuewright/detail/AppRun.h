// AppRun: the application as a user starts it, for the checks inside an Xvfb session: the real
// executable with the xcb platform, a user's fresh home, configuration and runtime folders, its
// output in a file, its preferences file read as it lies on disk; and its windows as the X
// server has them (xwininfo), clicked with xdotool. Every wait is bounded.
//
//   AppRun app(nlohmann::json{{"cw.autoCheckUpdates", false}});
//   auto ws = app.waitForWindows(3);
//   EXPECT_EQ(app.terminate(), 0) << app.output();
//
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

namespace cw::test {

using namespace std::chrono_literals;

inline constexpr double kScreenWidth = 1280;  // the session's screen: 1280 x 1024
inline constexpr double kScreenHeight = 1024;
inline constexpr auto kWindowsTimeout = 30s;     // slack for the sanitizers on a busy two-core machine
inline constexpr auto kLaunchCleanTimeout = 12s;  // 5 s after launch, with slack
inline constexpr int kQuitTimeoutMs = 5000;

struct XWindow {
  std::string id;
  Rect frame;
  bool viewable = false;
  bool overrideRedirect = false;
};

inline constexpr const char* kPanelWindowMark = R"("cuewright": ("cuewright" "cuewright"))";
inline constexpr const char* kSettingsWindowMark = R"("cuewright Settings": ("cuewright" "cuewright"))";

// The application's top-level windows of one name (the panels' by default), as the X server
// has them now.
inline std::vector<XWindow> appWindows(const std::string& kMark = kPanelWindowMark) {
  std::vector<XWindow> out;
  const ToolRun tree = runTool("xwininfo", {"-root", "-children"});
  // "     0x20000f "cuewright": ("cuewright" "cuewright")  248x36+1206+0  +1206+0"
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

inline std::vector<XWindow> viewable(const std::vector<XWindow>& all) {
  std::vector<XWindow> out;
  for (const auto& w : all)
    if (w.viewable && w.frame.width > 1) out.push_back(w);
  return out;
}

inline std::string describe(const std::vector<XWindow>& ws) {
  std::string s;
  for (const auto& w : ws)
    s += w.id + " " + std::to_string(w.frame.width) + "x" + std::to_string(w.frame.height) + "+" +
         std::to_string(w.frame.x) + "+" + std::to_string(w.frame.y) + (w.viewable ? " viewable" : " unmapped") +
         (w.overrideRedirect ? " override-redirect" : "") + "\n";
  return s;
}

inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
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
  // `extra`: variables set for this run only (CUEWRIGHT_CAMERA among them: unset otherwise, so
  // the machine's V4L2 cameras).
  explicit AppRun(std::optional<nlohmann::json> prefs = std::nullopt, QString housing = {},
                  const QProcessEnvironment& extra = {})
      : AppRun(std::make_shared<UserFolders>(), std::move(prefs), std::move(housing), extra) {}
  // Another start for the same user.
  explicit AppRun(std::shared_ptr<UserFolders> user, std::optional<nlohmann::json> prefs = std::nullopt,
                  QString housing = {}, const QProcessEnvironment& extra = {})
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
    env.remove("CUEWRIGHT_CAMERA");
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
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
  // Sends `signal` and returns at once.
  void sendSignal(int signal) {
    // Never 0, which would signal the whole process group, this test included.
    if (const auto pid = static_cast<pid_t>(process_.processId()); pid > 0) ::kill(pid, signal);
  }
  // SIGTERM, then the exit code; -1 when it did not end normally in time.
  int terminate() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(kQuitTimeoutMs) || process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
  }
  // The exit code once it ends by itself; -1 when it did not end normally in time.
  int waitForExit() {
    // running() may have seen the end already; waitForFinished is false then.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kQuitTimeoutMs)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  // How it stands, then everything it wrote so far.
  [[nodiscard]] std::string output() {
    std::string state = "running";
    if (!running()) {
      // On a crash QProcess holds the signal's number as the exit code.
      const int code = process_.exitCode();
      state = process_.exitStatus() == QProcess::NormalExit
                  ? "exited with " + std::to_string(code)
                  : "crashed: signal " + std::to_string(code) + " (" + ::strsignal(code) + ")";
    }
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

inline const XWindow* windowOfSize(const std::vector<XWindow>& ws, double w, double h, const XWindow* other = nullptr) {
  for (const auto& x : ws)
    if (&x != other && x.frame.width == w && x.frame.height == h) return &x;
  return nullptr;
}

// The floating teleprompter is the one window that is not 248 x 36.
inline const XWindow* mainPanel(const std::vector<XWindow>& ws) {
  for (const auto& x : ws)
    if (!(x.frame.width == kSidePanelWidth && x.frame.height == kSidePanelHeight)) return &x;
  return nullptr;
}

inline bool click(const XWindow& window, int x, int y) {
  return runTool("xdotool", {"mousemove", QString::number(window.frame.x + x), QString::number(window.frame.y + y),
                             "click", "1"})
             .exitCode == 0;
}

}  // namespace cw::test
