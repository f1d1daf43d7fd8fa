// Pictures encoded once as MJPEG and decoded by the camera frame conversion.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/media/MjpegReplay.h"
#include "platform/media/SyntheticFrame.h"

namespace cw::test {
namespace {

// Builds a picture of the given size and draws the synthetic frame numbered `index` into it;
// readSyntheticFrameIndex reads that number back after decoding, so each test can tell which
// picture a decode produced.
std::shared_ptr<PixelBuffer> picture(int width, int height, std::uint64_t index) {
  auto p = PixelBuffer::make(width, height);
  drawSyntheticFrame(*p, index);
  return p;
}

TEST(MjpegReplay, DecodesEachPictureInTurnCloseToTheOriginal) {
  const std::vector<std::shared_ptr<PixelBuffer>> pictures{picture(320, 240, 5), picture(320, 240, 9)};
  MjpegReplay replay(pictures);
  ASSERT_FALSE(replay.empty());
  EXPECT_EQ(replay.count(), 2u);
  EXPECT_GT(replay.encodedBytes(), 0u);
  // For 320x240 the stride is 1280 bytes and byteCount is 307200, so both pictures together must
  // encode to under 153600 bytes, which is half of one raw picture.
  EXPECT_LT(replay.encodedBytes(), 2 * pictures[0]->byteCount() / 4) << "compressed";
  auto out = PixelBuffer::make(320, 240);
  // Indices run past the count of two: decode wraps, so index i gives picture i % 2 and indices 2
  // and 3 give frames 5 and 9 again.
  for (std::uint64_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(replay.decode(i, *out));
    EXPECT_EQ(readSyntheticFrameIndex(*out), i % 2 ? 9 : 5) << i;
    const PixelBuffer& original = *pictures[i % 2];
    long worst = 0;
    double total = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320 * 4; ++x) {
        // The fourth byte of each 4-byte pixel is left out, so only three bytes per pixel are
        // compared, matching the 320 * 240 * 3 divisor below.
        if (x % 4 == 3) continue;
        const long d = std::labs(long(out->row(y)[x]) - long(original.row(y)[x]));
        worst = std::max(worst, d);
        total += double(d);
      }
    // The mean absolute difference per compared byte must stay under 3 on the 0 to 255 scale.
    EXPECT_LT(total / (320.0 * 240 * 3), 3.0) << i;
    EXPECT_GT(worst, 0) << "it went through the codec";
  }
}

TEST(MjpegReplay, RefusesWhatItCannotServe) {
  EXPECT_TRUE(MjpegReplay(std::vector<std::shared_ptr<PixelBuffer>>{}).empty());
  EXPECT_TRUE(MjpegReplay().empty());
  EXPECT_TRUE(MjpegReplay({picture(320, 240, 1), picture(640, 480, 2)}).empty()) << "sizes differ";
  MjpegReplay replay({picture(320, 240, 1)});
  auto wrongSize = PixelBuffer::make(640, 480);
  EXPECT_FALSE(replay.decode(0, *wrongSize));
  auto none = PixelBuffer::make(320, 240);
  EXPECT_FALSE(MjpegReplay().decode(0, *none));

  MjpegReplay grown;
  // An empty replay takes its picture size from the first append; a later picture of another size
  // is refused and leaves the count unchanged.
  EXPECT_TRUE(grown.append(*picture(320, 240, 3)));
  EXPECT_FALSE(grown.append(*picture(640, 480, 4))) << "another size";
  EXPECT_TRUE(grown.append(*picture(320, 240, 4)));
  EXPECT_EQ(grown.count(), 2u);
  // With two pictures, index 3 wraps to 3 % 2 = 1, the second picture appended, which was drawn as
  // frame 4.
  ASSERT_TRUE(grown.decode(3, *none));
  EXPECT_EQ(readSyntheticFrameIndex(*none), 4);
}

}  // namespace
}  // namespace cw::test
