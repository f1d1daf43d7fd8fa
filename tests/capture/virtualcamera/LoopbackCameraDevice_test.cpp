/*
 * Checks that loopbackCameraExists, given a video4linux-style class folder built in a temporary
 * directory, is true only when some device's name file reads exactly "cuewright Camera", with or
 * without one trailing newline, and false for no devices, other names, names that merely contain
 * it, and a missing folder.
 */
#include "app/capture/virtualcamera/LoopbackCameraDevice.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

// A sysfs video4linux class folder with devices of the given names.
void addDevice(const TempDir& dir, const std::string& node, const std::string& name) {
  std::filesystem::create_directories(dir.path() / node);
  // The name is written as given, with no newline added, so each case decides whether one trails.
  std::ofstream(dir.path() / node / "name") << name;
}

TEST(LoopbackCameraDevice, OnlyADeviceNamedExactlyCuewrightCameraCounts) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> devices;
    bool exists;
  } cases[] = {
      {"no devices", {}, false},
      {"a webcam", {{"video0", "Integrated Camera: Integrated C\n"}}, false},
      {"another loopback", {{"video0", "Integrated Camera\n"}, {"video9", "Dummy video device (0x0000)\n"}}, false},
      {"a name that only holds it", {{"video3", "cuewright Camera 2\n"}}, false},
      {"ours among others", {{"video0", "Integrated Camera\n"}, {"video10", "cuewright Camera\n"}}, true},
      {"ours without a newline", {{"video10", "cuewright Camera"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [node, name] : c.devices) addDevice(dir, node, name);
    EXPECT_EQ(loopbackCameraExists(dir.path()), c.exists);
  }
  // A folder that does not exist gives false rather than an error.
  EXPECT_FALSE(loopbackCameraExists("/nonexistent/video4linux"));
}

}  // namespace
}  // namespace cw::test
