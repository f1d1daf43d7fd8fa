// The V4L2 backend where there is no camera: this machine's own /dev, an empty folder, and
// nodes that are not V4L2 devices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/media/V4l2CameraBackend.h"
#include "tests/fakes/ScratchFolder.h"

namespace cw::test {
namespace {

TEST(V4l2CameraBackend, NodesInNumberOrderAndNothingElse) {
  ScratchFolder dev;
  for (const char* name : {"video10", "video2", "video0", "videoX", "video", "vbi0", "video1a"})
    std::ofstream(dev.path() / name) << "";
  const auto nodes = V4l2CameraBackend::videoNodes(dev.path());
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].filename(), "video0");
  EXPECT_EQ(nodes[1].filename(), "video2");
  EXPECT_EQ(nodes[2].filename(), "video10");
}

TEST(V4l2CameraBackend, AFolderWithoutCamerasListsNoneAndRefusesNothing) {
  ScratchFolder dev, byId;
  V4l2CameraBackend empty({dev.path(), byId.path()});
  EXPECT_TRUE(empty.discoverCameras().empty());
  EXPECT_TRUE(empty.probeAccess());
  EXPECT_EQ(empty.camera("anything"), nullptr);

  // A file named like a node opens but answers no V4L2 question: no camera, no refusal.
  std::ofstream(dev.path() / "video0") << "not a device";
  V4l2CameraBackend notDevices({dev.path(), byId.path()});
  EXPECT_TRUE(notDevices.discoverCameras().empty());
  EXPECT_TRUE(notDevices.probeAccess());
  EXPECT_EQ(V4l2CameraBackend::queryCapabilities(dev.path() / "video0"), std::nullopt);
  int error = -1;
  EXPECT_EQ(V4l2CameraBackend::queryCapabilities(dev.path() / "video9", &error), std::nullopt);
  EXPECT_EQ(error, ENOENT);
}

TEST(V4l2CameraBackend, ThisMachine) {
  V4l2CameraBackend machine;
  const auto cameras = machine.discoverCameras();
  if (!V4l2CameraBackend::videoNodes("/dev").empty()) GTEST_SKIP() << "this machine has video nodes";
  EXPECT_TRUE(cameras.empty()) << "no /dev/video*: the no-camera path";
  EXPECT_TRUE(machine.probeAccess());
  EXPECT_TRUE(machine.capabilityTables().empty());
}

}  // namespace
}  // namespace cw::test
