/*
 * Tests LinuxCameraExtensionProbe, which answers camera authorization and device names from
 * injected functions and runs a status tool as a child process under a time-out, collecting
 * standard output and error together. Its runs are fed to ExtensionManager to show that a killed
 * tool means not installed and that output larger than a pipe still yields a verdict. A tool given
 * by bare name is looked up only in PATH's absolute entries.
 */
#include "app/capture/virtualcamera/LinuxCameraExtensionProbe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/capture/virtualcamera/ExtensionManager.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

using namespace std::chrono_literals;

// Writes an executable shell script into dir and returns its path.
std::filesystem::path script(const TempDir& dir, const std::string& name, const std::string& body) {
  const auto path = dir.path() / name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(LinuxCameraExtensionProbe, TheStatusToolHasThreeSecondsToAnswer) {
  EXPECT_EQ(LinuxCameraExtensionProbe::kToolTimeout, 3000ms);
}

// The tool sleeps 30 seconds against a 300 ms limit. The ten-second bound shows it was ended
// rather than waited out, and the run still counts as started.
TEST(LinuxCameraExtensionProbe, AToolThatSleepsIsKilledAtItsTimeOutAndMeansNotInstalled) {
  TempDir dir;
  LinuxCameraExtensionProbe probe({nullptr, nullptr, script(dir, "sleeper", "echo started; exec sleep 30"), 300ms});
  const auto start = std::chrono::steady_clock::now();
  const StatusToolRun run = probe.runStatusTool();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timedOut);
  VirtualScheduler main;
  FakeExtensionRequests requests;
  ExtensionManager m({main, probe, requests, nullptr});
  m.checkStatus();
  EXPECT_EQ(m.extensionStatus()(), "Not Installed");
  EXPECT_FALSE(m.isInstalled()());
}

TEST(LinuxCameraExtensionProbe, OutputPastAPipesSizeIsReadWhileTheToolRuns) {
  TempDir dir;
  // 2000 lines of about 52 bytes come to roughly 100 KB, more than a pipe buffers by default on
  // Linux. Output read only after exit would leave the tool stalled until its 20-second limit, so
  // the test expects the probe to read while the tool runs. The identifier line at the end must
  // still be found.
  const auto tool = script(dir, "chatty",
                           "i=0; while [ $i -lt 2000 ]; do echo 'filler line of about sixty bytes, again and again.'; "
                           "i=$((i+1)); done; echo 'com.orbelfin.cuewright.CameraExtension (1.0.0) [activated enabled]'");
  // Authorization answers false, so the manager goes straight to the tool.
  LinuxCameraExtensionProbe probe({[] { return false; }, nullptr, tool, 20s});
  const StatusToolRun run = probe.runStatusTool();
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_GT(run.output.size(), 64u * 1024);
  VirtualScheduler main;
  FakeExtensionRequests requests;
  ExtensionManager m({main, probe, requests, nullptr});
  m.checkStatus();
  EXPECT_EQ(m.extensionStatus()(), "Restart video apps to use");
  EXPECT_TRUE(m.isInstalled()());
}

// A missing program cannot start and gives an error text. Standard error follows standard output
// in the same result, and a nonzero exit still counts as started.
TEST(LinuxCameraExtensionProbe, AMissingToolCannotStartAndStandardErrorIsReadToo) {
  TempDir dir;
  LinuxCameraExtensionProbe missing({nullptr, nullptr, dir.path() / "absent", 1s});
  const StatusToolRun none = missing.runStatusTool();
  EXPECT_FALSE(none.started);
  EXPECT_FALSE(none.error.empty());
  LinuxCameraExtensionProbe both({nullptr, nullptr, script(dir, "both", "echo out; echo err >&2; exit 3"), 5s});
  const StatusToolRun run = both.runStatusTool();
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.output, "out\nerr\n");
}

// The tool named alone (none beside the application): PATH's absolute folders are searched,
// and a program of that name in the current folder is never run.
TEST(LinuxCameraExtensionProbe, AToolNamedAloneIsLookedForOnThePathNeverInTheCurrentFolder) {
  TempDir cwd, bin;
  const auto planted = cwd.path() / "ran";
  script(cwd, "cuewright-extctl", "touch '" + planted.string() + "'; echo planted");
  script(bin, "cuewright-extctl", "echo 'com.orbelfin.cuewright.CameraExtension (1.0.0) [activated enabled]'");
  // The working folder and PATH are process-wide, so both are saved here and restored at the end;
  // the test uses only EXPECT, so the restoring lines are always reached.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(cwd.path());
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  struct Case {
    std::string path;
    bool started;
    std::string output;
  } cases[] = {
      {"/nonexistent:/usr/bin", false, ""},
      {":.:/nonexistent", false, ""},  // empty and relative entries are the current folder
      {".:" + bin.path().string(), true, "com.orbelfin.cuewright.CameraExtension (1.0.0) [activated enabled]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ::setenv("PATH", c.path.c_str(), 1);
    LinuxCameraExtensionProbe probe({nullptr, nullptr, "cuewright-extctl", 5s});
    const StatusToolRun run = probe.runStatusTool();
    EXPECT_EQ(run.started, c.started) << run.error;
    EXPECT_EQ(run.output, c.output);
    if (!c.started) {
      EXPECT_NE(run.error.find("not found"), std::string::npos) << run.error;
    }
    // The planted script would create the file ran, so every case checks that it was not created.
    EXPECT_FALSE(std::filesystem::exists(planted)) << "the current folder's program ran";
  }
  ::setenv("PATH", saved.c_str(), 1);
  std::filesystem::current_path(before);
}

// Given sources are answered as they are. With no sources, authorization is false and the device
// list is empty.
TEST(LinuxCameraExtensionProbe, AnswersFromItsSources) {
  LinuxCameraExtensionProbe probe({[] { return true; }, [] { return std::vector<std::string>{"cuewright Camera"}; }, {}});
  EXPECT_TRUE(probe.isCameraAccessAuthorized());
  EXPECT_EQ(probe.videoDeviceNames(), std::vector<std::string>{"cuewright Camera"});
  LinuxCameraExtensionProbe empty({});
  EXPECT_FALSE(empty.isCameraAccessAuthorized());
  EXPECT_TRUE(empty.videoDeviceNames().empty());
}

}  // namespace
}  // namespace cw::test
