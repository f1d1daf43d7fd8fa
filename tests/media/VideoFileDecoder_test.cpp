// The video file decoder on the committed installation video (640 x 260, 10 frames per
// second, 45 frames): every frame in order as BGRA with its time, the first again after the
// last, back to the first on rewind; and files that are no video.
#include "platform/media/VideoFileDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/fakes/ScratchFolder.h"

namespace cw::test {
namespace {

const std::filesystem::path kVideo = std::filesystem::path(CW_SOURCE_DIR) / "data" / "install.mp4";
constexpr int kFrames = 45;

// The pixel's bytes in memory order B, G, R, A.
std::array<int, 4> pixelAt(const PixelBuffer& b, int x, int y) {
  const std::uint8_t* p = b.row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

bool samePixels(const PixelBuffer& a, const PixelBuffer& b) {
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width()) * 4) != 0) return false;
  return true;
}

TEST(VideoFileDecoder, DecodesEveryFrameInOrderAsBgra) {
  std::string why;
  auto decoder = VideoFileDecoder::open(kVideo, &why);
  ASSERT_TRUE(decoder) << why;
  EXPECT_EQ(decoder->width(), 640);
  EXPECT_EQ(decoder->height(), 260);
  std::optional<DecodedVideoFrame> first;
  for (int i = 0; i < kFrames; ++i) {
    std::optional<DecodedVideoFrame> f = decoder->next();
    ASSERT_TRUE(f) << i << ": " << decoder->error();
    EXPECT_EQ(f->index, i);
    EXPECT_NEAR(f->time, i * 0.1, 1e-6);
    EXPECT_NEAR(f->duration, 0.1, 1e-6);
    ASSERT_EQ(f->pixels->width(), 640);
    ASSERT_EQ(f->pixels->height(), 260);
    if (i == 0) first = f;
  }
  // The backdrop is 0x1c2230 (R, G, B), opaque; H.264 moves it a little.
  const std::array<int, 4> backdrop = pixelAt(*first->pixels, 10, 240);
  const std::array<int, 4> expected = {0x30, 0x22, 0x1c, 255};
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(backdrop[c], expected[c], 6) << "channel " << c;
  EXPECT_EQ(decoder->loops(), 0);
}

TEST(VideoFileDecoder, LoopsAtTheEndAndRewindsToTheFirstFrame) {
  auto decoder = VideoFileDecoder::open(kVideo);
  ASSERT_TRUE(decoder);
  const DecodedVideoFrame first = *decoder->next();
  std::optional<DecodedVideoFrame> later;
  for (int i = 1; i < kFrames; ++i) later = decoder->next();
  ASSERT_TRUE(later);
  EXPECT_EQ(later->index, kFrames - 1);
  EXPECT_FALSE(samePixels(*first.pixels, *later->pixels)) << "the picture moves";

  const std::optional<DecodedVideoFrame> again = decoder->next();
  ASSERT_TRUE(again) << decoder->error();
  EXPECT_EQ(again->index, 0);
  EXPECT_EQ(again->time, 0);
  EXPECT_EQ(decoder->loops(), 1);
  EXPECT_TRUE(samePixels(*first.pixels, *again->pixels));

  for (int i = 0; i < 10; ++i) (void)decoder->next();
  ASSERT_TRUE(decoder->rewind());
  const std::optional<DecodedVideoFrame> rewound = decoder->next();
  ASSERT_TRUE(rewound);
  EXPECT_EQ(rewound->index, 0);
  EXPECT_TRUE(samePixels(*first.pixels, *rewound->pixels));
  EXPECT_EQ(decoder->loops(), 1) << "a rewind is not a loop";
}

TEST(VideoFileDecoder, FilesThatAreNoVideoAreRefusedWithAReason) {
  ScratchFolder scratch("cw-video");
  const std::filesystem::path text = scratch.path() / "notes.mp4";
  std::ofstream(text) << "not a movie at all, only a few words of text\n";
  const std::filesystem::path sound = scratch.path() / "tone.m4a";
  const std::string make = "ffmpeg -hide_banner -loglevel error -f lavfi -i sine=d=0.2 -c:a aac '" + sound.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  for (const std::filesystem::path& file : {scratch.path() / "missing.mp4", text, sound}) {
    std::string why;
    EXPECT_FALSE(VideoFileDecoder::open(file, &why)) << file;
    EXPECT_FALSE(why.empty()) << file;
  }
}

}  // namespace
}  // namespace cw::test
