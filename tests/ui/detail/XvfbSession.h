// XvfbSession: runs the checks of this test binary that need a real X server in a child
// process: the same binary, with a gtest filter, inside `xvfb-run -a` under `timeout`, with
// the xcb platform and kX11SessionVariable set. The checks themselves are DISABLED_, so they
// run only in that child; inside it, the runner skips.
//
//   TEST(PanelWindowX11, DISABLED_StaysOnTop) { ASSERT_TRUE(test::inX11Session()); ... }
//   TEST(X11Session, PanelWindows) { test::runInXvfbSession("PanelWindowX11.*"); }
//
// Test thread only; blocks until the child ends, at most `timeout` plus a few seconds. Needs
// only Qt Core and gtest, so every suite may include it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <string>

#include "tests/ui/detail/QtTestSupport.h"

namespace cw::test {

inline constexpr std::chrono::seconds kXvfbSessionTimeout{120};
inline constexpr int kXvfbStartTimeoutMs = 5000;
// What the child gets beyond `timeout` before the runner gives up waiting for it.
inline constexpr int kXvfbKillGraceSeconds = 5;
inline constexpr int kXvfbWaitSlackMs = 10000;

// Runs the tests matching `filter` (disabled ones included) inside Xvfb and expects every one
// of them to pass and at least one to run. Skips the calling test when already inside the
// session or when xvfb-run or timeout is missing.
inline void runInXvfbSession(const QString& filter, std::chrono::seconds timeout = kXvfbSessionTimeout) {
  if (inX11Session()) GTEST_SKIP() << "already inside the session";
  if (QStandardPaths::findExecutable("xvfb-run").isEmpty() || QStandardPaths::findExecutable("timeout").isEmpty())
    GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir dir;  // xvfb-run's authority file lands here
  ASSERT_TRUE(dir.isValid());
  QProcess child;
  child.setWorkingDirectory(dir.path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert(kX11SessionVariable, "1");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  // The child runs every check of the filter, whichever shard of the suite this runner is in.
  env.remove("GTEST_TOTAL_SHARDS");
  env.remove("GTEST_SHARD_INDEX");
  env.remove("GTEST_SHARD_STATUS_FILE");
  // Under the sanitizers: system libraries' own leaks (tests/lsan.supp holds the same; a second
  // suppressions flag would replace the first).
  const QString suppressions = dir.filePath("lsan.supp");
  std::ofstream(suppressions.toStdString()) << "leak:libdbus-1.so\nleak:libcrypto.so\n";
  const QString lsan = env.value("LSAN_OPTIONS");
  env.insert("LSAN_OPTIONS", (lsan.isEmpty() ? QString() : lsan + ":") + "suppressions=" + suppressions);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // A random first display number keeps parallel sessions apart; -a walks on from it. Without
  // -noreset the server resets whenever its last client leaves (an xwininfo probe, say), and an
  // application connecting meanwhile is refused.
  const QString display = QString::number(QRandomGenerator::global()->bounded(100, 30000));
  child.start("timeout", {"-k", QString::number(kXvfbKillGraceSeconds), QString::number(timeout.count()), "xvfb-run",
                          "-a", "-n", display, "-s", "-screen 0 1280x1024x24 -noreset", QCoreApplication::applicationFilePath(),
                          "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter});
  ASSERT_TRUE(child.waitForStarted(kXvfbStartTimeoutMs));
  const bool finished =
      child.waitForFinished(static_cast<int>(std::chrono::milliseconds(timeout).count()) + kXvfbWaitSlackMs);
  const std::string out = child.readAll().toStdString();
  ASSERT_TRUE(finished) << out;
  EXPECT_EQ(child.exitCode(), 0) << out;
  EXPECT_NE(out.find("[       OK ]"), std::string::npos) << "no check ran:\n" << out;
  EXPECT_EQ(out.find("[  FAILED  ]"), std::string::npos) << out;
}

}  // namespace cw::test
