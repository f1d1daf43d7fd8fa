// OpenboxSession: a real window manager (openbox) on the Xvfb display of the checks that run
// inside an X11 session, for what only a window manager decides: focus on a click, focus on
// map, the active window. Started with a home of its own so it writes nothing of the user's;
// ended with SIGTERM (then SIGKILL) when the session object goes.
//
//   static void SetUpTestSuite() { wm = std::make_unique<OpenboxSession>(); }
//   ASSERT_TRUE(wm->isRunning()) << wm->error();
//   EXPECT_EQ(activeWindow(), windowIdOf(panel));
//
// Test thread only; every wait is bounded.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "tests/ui/detail/QtTestSupport.h"
#include "tests/ui/detail/X11Tools.h"

namespace cw::test {

inline constexpr int kWindowManagerStartTimeoutMs = 10000;

// The window the window manager calls active (_NET_ACTIVE_WINDOW), as "0x…"; empty when none.
[[nodiscard]] inline std::string activeWindow() {
  const std::string line = lineWith(runTool("xprop", {"-root", "_NET_ACTIVE_WINDOW"}).out, "window id #");
  const auto at = line.find("0x");
  if (at == std::string::npos) return {};
  const std::string id = line.substr(at, line.find_first_of(" ,\n", at) - at);
  return id == "0x0" ? std::string() : id;
}

// Normalises an X id written by Qt or a tool ("0x400007") for comparison.
[[nodiscard]] inline std::string xid(const QString& id) { return "0x" + QString::number(id.toULongLong(nullptr, 16), 16).toStdString(); }

class OpenboxSession {
 public:
  OpenboxSession() {
    if (!haveTool("openbox")) {
      error_ = "openbox is not installed";
      return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
    env.insert("XDG_CACHE_HOME", home_.path() + "/cache");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("openbox", {"--sm-disable"});
    if (!process_.waitForStarted(kWindowManagerStartTimeoutMs)) {
      error_ = "openbox did not start";
      return;
    }
    // Managing: it has named its check window on the root.
    const bool managing = spinUntil(
        [] {
          return runTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id #") != std::string::npos;
        },
        std::chrono::milliseconds(kWindowManagerStartTimeoutMs));
    if (!managing) error_ = "openbox never took the display: " + process_.readAll().toStdString();
  }
  ~OpenboxSession() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
  OpenboxSession(const OpenboxSession&) = delete;
  OpenboxSession& operator=(const OpenboxSession&) = delete;

  [[nodiscard]] bool isRunning() const { return error_.empty() && process_.state() == QProcess::Running; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  QTemporaryDir home_;
  QProcess process_;
  std::string error_;
};

// Another program with a window that takes the focus: xlogo, asked to accept input (an Xt
// shell refuses it by default). Killed when the object goes.
class OtherProgram {
 public:
  OtherProgram() {
    process_.start("xlogo", {"-geometry", "300x300+600+400", "-xrm", "*input: true"});
    process_.waitForStarted(kWindowManagerStartTimeoutMs);
    spinUntil(
        [&] {
          const std::string tree = runTool("xwininfo", {"-root", "-tree"}).out;
          const std::string line = lineWith(tree, "\"xlogo\"");
          const auto at = line.find("0x");
          if (at == std::string::npos) return false;
          id_ = line.substr(at, line.find(' ', at) - at);
          // Managed and shown, so a click reaches it.
          return runTool("xwininfo", {"-id", QString::fromStdString(id_)}).out.find("IsViewable") != std::string::npos;
        },
        std::chrono::milliseconds(kWindowManagerStartTimeoutMs));
  }
  ~OtherProgram() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Its client window, "0x…"; empty when it never appeared.
  [[nodiscard]] const std::string& id() const { return id_; }
  // A real click in its middle.
  [[nodiscard]] bool click() const { return runTool("xdotool", {"mousemove", "750", "550", "click", "1"}).exitCode == 0; }
  // Clicks it until the window manager calls it active (the first click may come while the
  // window manager still sets it up); false when it never does.
  [[nodiscard]] bool choose() const {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (!click()) return false;
      if (spinUntil([&] { return activeWindow() == id_; }, std::chrono::milliseconds(500))) return true;
    }
    return false;
  }

 private:
  QProcess process_;
  std::string id_;
};

}  // namespace cw::test
