#include <gtest/gtest.h>

#include <cstring>

#include "extension/V4l2LoopbackBridge.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

using namespace extension;

TEST(LoopbackBridge, OnlyAnOutputDeviceNamedCuewrightCameraIsOurs) {
  struct Case {
    std::string card;
    std::uint32_t caps;
    bool ours;
  };
  const Case cases[] = {
      {std::string("cuewright Camera") + std::string(16, '\0'), V4L2_CAP_VIDEO_OUTPUT, true},
      {"cuewright Camera", V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_CAPTURE, true},
      {"cuewright Camera", V4L2_CAP_VIDEO_CAPTURE, false},
      {"Cuewright Camera", V4L2_CAP_VIDEO_OUTPUT, false},
      {"cuewright Camera 2", V4L2_CAP_VIDEO_OUTPUT, false},
      {"Integrated Camera", V4L2_CAP_VIDEO_OUTPUT, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLoopbackCameraCard(c.card, c.caps), c.ours) << c.card.c_str();
}

TEST(LoopbackBridge, WritesYuyvAt1280By720) {
  const v4l2_format f = loopbackOutputFormat();
  EXPECT_EQ(f.type, V4L2_BUF_TYPE_VIDEO_OUTPUT);
  EXPECT_EQ(f.fmt.pix.pixelformat, static_cast<std::uint32_t>(V4L2_PIX_FMT_YUYV));
  EXPECT_EQ(f.fmt.pix.width, 1280u);
  EXPECT_EQ(f.fmt.pix.height, 720u);
  EXPECT_EQ(f.fmt.pix.bytesperline, 2560u);
  EXPECT_EQ(f.fmt.pix.sizeimage, 2560u * 720);
}

TEST(LoopbackBridge, TheModulesClientUsageEventGivesTheReaderCount) {
  v4l2_event e{};
  e.type = V4L2_EVENT_PRIVATE_START;
  const std::uint32_t three = 3;
  std::memcpy(e.u.data, &three, sizeof(three));
  EXPECT_EQ(loopbackReaderCount(e), 3u);
  e.type = V4L2_EVENT_EOS;
  EXPECT_FALSE(loopbackReaderCount(e));
}

TEST(LoopbackBridge, ConvertsBgraToYuyv) {
  auto frame = PixelBuffer::make(1280, 720, 1280 * 4 + 64);
  struct Case {
    std::uint8_t bgra[4];
    int y, u, v;
  };
  const Case cases[] = {{{0, 0, 0, 255}, 16, 128, 128}, {{255, 255, 255, 255}, 235, 128, 128},
                        {{0, 0, 255, 255}, 81, 90, 240}};
  YuyvConverter converter(1280, 720);
  std::vector<std::uint8_t> out;
  for (const auto& c : cases) {
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x) std::memcpy(frame->mutableRow(y) + 4 * x, c.bgra, 4);
    ASSERT_TRUE(converter.convert(*frame, out));
    ASSERT_EQ(out.size(), 1280u * 720 * 2);
    const std::size_t mid = (360 * 1280 + 640) * 2;
    EXPECT_NEAR(out[mid], c.y, 2);
    EXPECT_NEAR(out[mid + 1], c.u, 2);
    EXPECT_NEAR(out[mid + 3], c.v, 2);
  }
  auto small = PixelBuffer::make(16, 16);
  EXPECT_FALSE(converter.convert(*small, out));
}

TEST(LoopbackBridge, NoDeviceHereMeansNoBridge) {
  TempDir dev;
  EXPECT_FALSE(V4l2LoopbackBridge::findDevice(dev.path()));
  // This machine has no v4l2loopback device named so; the real /dev is looked at as it is.
  const auto found = V4l2LoopbackBridge::findDevice();
  if (found) GTEST_SKIP() << "a cuewright loopback device exists: " << *found;
}

}  // namespace
}  // namespace cw::test
