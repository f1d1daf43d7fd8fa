// The camera_probe harness on synthetic cameras: the listing, a short capture, no camera.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>

namespace cw::test {
namespace {

// The probe's exit code, and its stdout parsed as JSON. The code stays -1 when the process could
// not start or did not exit normally.
struct ProbeRun {
  int exitCode = -1;
  nlohmann::json out;
};

// Runs the probe with CUEWRIGHT_CAMERA set to `cameras` (none: unset) and no sound server.
ProbeRun runProbe(const char* cameras, const std::string& args) {
  // env -u first clears any inherited camera variable. The nullptr case then truly runs without
  // it, and the other cases set only the value given.
  std::string command = "env -u CUEWRIGHT_CAMERA PULSE_SERVER=unix:/nonexistent ";
  // Single quotes keep the value's spaces, semicolons and '@' together as one word through the
  // shell.
  if (cameras) command += "CUEWRIGHT_CAMERA='" + std::string(cameras) + "' ";
  // stderr is thrown away, so only the probe's JSON on stdout is read.
  command += std::string(CW_CAMERA_PROBE_PATH) + " " + args + " 2>/dev/null";
  ProbeRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::string text;
  char chunk[4096];
  // Reads to the end of the stream in 4096-byte chunks. fread returns 0 at end of file or on
  // error, which ends the loop.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Parsing without exceptions gives a discarded value for empty or malformed output. The
  // is_object assertion then fails instead of the test throwing.
  run.out = nlohmann::json::parse(text, nullptr, false);
  return run;
}

TEST(CameraProbe, ListsTheSyntheticCamerasAndCapturesFromTheFirstRealOne) {
  // Two synthetic cameras. The first carries the virtual camera's name and one format; the second
  // has two sizes and a frame-rate range of 1 to 30.
  const ProbeRun run = runProbe("synthetic:cuewright Camera=1280x720@30;Desk=640x480,320x240@1-30", "--frames 6");
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.out.is_object());
  EXPECT_EQ(run.out["backend"], "synthetic");
  ASSERT_EQ(run.out["cameras"].size(), 2u);
  EXPECT_EQ(run.out["cameras"][0]["name"], "cuewright Camera");
  const auto& desk = run.out["cameras"][1];
  EXPECT_EQ(desk["id"], "synthetic-2");
  EXPECT_EQ(desk["kind"], "external");
  ASSERT_EQ(desk["formats"].size(), 2u);
  EXPECT_EQ(desk["formats"][1]["width"], 320);
  EXPECT_EQ(desk["formats"][1]["frameRates"][0]["max"], 30.0);
  EXPECT_TRUE(run.out["microphones"].is_array());

  const auto& capture = run.out["capture"];
  // The first camera is skipped as the virtual camera, so the capture goes to the second. All six
  // frames come at its first size, 640x480.
  EXPECT_EQ(capture["camera"], "synthetic-2") << "never its own virtual camera";
  EXPECT_EQ(capture["frames"], 6);
  EXPECT_EQ(capture["sizes"], nlohmann::json::array({"640x480"}));
  EXPECT_GT(capture["meanIntervalMs"].get<double>(), 0);
  EXPECT_EQ(capture["closed"], true);
}

TEST(CameraProbe, NoCameraToOpen) {
  struct Case {
    const char* cameras;
    const char* args;
    int exitCode;
  };
  // Listing only the virtual camera, or asking for an unknown id, leaves nothing to open (exit 1).
  // A flag without its value, or an unknown flag, is a usage error (exit 2).
  const Case cases[] = {
      {"synthetic:cuewright Camera", "--frames 1", 1},
      {"synthetic:Desk", "--camera nothing-such --frames 1", 1},
      {"synthetic:Desk", "--frames", 2},
      {"synthetic:Desk", "--bogus", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cameras) + " " + c.args);
    const ProbeRun run = runProbe(c.cameras, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Only the nothing-to-open cases are checked for the error field. Usage errors are checked by
    // exit code alone.
    if (c.exitCode == 1) {
      EXPECT_EQ(run.out["capture"]["error"], "no camera to open");
    }
  }
}

TEST(CameraProbe, WithoutTheVariableTheMachinesCamerasAreListed) {
  const ProbeRun run = runProbe(nullptr, "");
  ASSERT_EQ(run.exitCode, 0);
  // The real backend runs here, and the machine may have no cameras. So only the list's type is
  // checked, not its contents.
  EXPECT_EQ(run.out["backend"], "V4L2");
  EXPECT_TRUE(run.out["cameras"].is_array());
}

}  // namespace
}  // namespace cw::test
