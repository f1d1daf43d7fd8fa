// The checks that need a real X server run in a child process of this suite inside Xvfb with
// the xcb platform. Their tests are DISABLED_ here, so they run only there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <fstream>

#include "tests/ui/detail/QtTestSupport.h"
#include "tests/ui/detail/X11Tools.h"

namespace cw {
namespace {

constexpr int kSessionTimeoutSeconds = 120;

void runInXvfb(const QString& filter) {
  if (test::inX11Session()) GTEST_SKIP() << "already inside the session";
  if (!test::haveTool("xvfb-run") || !test::haveTool("timeout")) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir dir;  // xvfb-run's authority file lands here
  ASSERT_TRUE(dir.isValid());
  QProcess child;
  child.setWorkingDirectory(dir.path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert(test::kX11SessionVariable, "1");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  // Under the sanitizers: libdbus, which the xcb platform loads, keeps one buffer to the end.
  const QString suppressions = dir.filePath("lsan.supp");
  std::ofstream(suppressions.toStdString()) << "leak:libdbus-1.so\n";
  QString lsan = env.value("LSAN_OPTIONS");
  env.insert("LSAN_OPTIONS", (lsan.isEmpty() ? QString() : lsan + ":") + "suppressions=" + suppressions);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // A random first display number keeps parallel sessions apart; -a walks on from it.
  QString display = QString::number(QRandomGenerator::global()->bounded(100, 30000));
  child.start("timeout", {"-k", "5", QString::number(kSessionTimeoutSeconds), "xvfb-run", "-a", "-n", display, "-s",
                          "-screen 0 1280x1024x24", QCoreApplication::applicationFilePath(),
                          "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter});
  ASSERT_TRUE(child.waitForStarted(5000));
  bool finished = child.waitForFinished((kSessionTimeoutSeconds + 10) * 1000);
  std::string out = child.readAll().toStdString();
  ASSERT_TRUE(finished) << out;
  EXPECT_EQ(child.exitCode(), 0) << out;
  EXPECT_NE(out.find("[       OK ]"), std::string::npos) << "no check ran:\n" << out;
  EXPECT_EQ(out.find("[  FAILED  ]"), std::string::npos) << out;
}

TEST(X11Session, PanelWindowsOnARealXServer) { runInXvfb("PanelWindowX11.*"); }

TEST(X11Session, ScreensAndKeysOnARealXServer) { runInXvfb("QtScreenProviderX11.*:QtModifierKeysX11.*"); }

}  // namespace
}  // namespace cw
