// Camera frames in each layout a driver delivers, converted to BGRA.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>

#include "platform/media/FrameConverter.h"
#include "platform/media/SyntheticFrame.h"
#include "tests/media/detail/CameraTestFrames.h"
#include "tests/media/detail/FfmpegMjpegDecoder.h"

namespace cw::test {
namespace {

TEST(FrameConverter, EachLayoutGivesBackThePicture) {
  struct Case {
    CameraPixelFormat format;
    double tolerance;  // mean difference per colour byte
  };
  const Case cases[] = {
      {CameraPixelFormat::bgra, 0}, {CameraPixelFormat::yuyv, 6}, {CameraPixelFormat::nv12, 8}, {CameraPixelFormat::mjpeg, 8}};
  auto picture = PixelBuffer::make(320, 240);
  drawSyntheticFrame(*picture, 0xA5C3);
  for (const auto& c : cases) {
    SCOPED_TRACE(pixelFormatName(c.format));
    const std::vector<std::uint8_t> data = encodeCameraFrame(*picture, c.format);
    FrameConverter convert(c.format, 320, 240);
    auto out = PixelBuffer::make(320, 240);
    ASSERT_TRUE(convert.convert(data.data(), data.size(), 0, *out));
    EXPECT_LE(meanDifference(*picture, *out), c.tolerance);
    EXPECT_EQ(readSyntheticFrameIndex(*out), 0xA5C3);
    EXPECT_EQ(out->row(10)[3], 255) << "opaque";
    // A second frame through the same converter (the decoder and scaler are kept).
    ASSERT_TRUE(convert.convert(data.data(), data.size(), 0, *out));
  }
}

TEST(FrameConverter, HonoursTheDriversRowStride) {
  auto picture = PixelBuffer::make(64, 32);
  drawSyntheticFrame(*picture, 3);
  const std::vector<std::uint8_t> packed = encodeCameraFrame(*picture, CameraPixelFormat::yuyv);
  const std::size_t stride = 64 * 2 + 32;  // padded rows
  std::vector<std::uint8_t> padded(stride * 32, 0x11);
  for (int y = 0; y < 32; ++y) std::copy_n(packed.begin() + y * 128, 128, padded.begin() + y * stride);
  FrameConverter convert(CameraPixelFormat::yuyv, 64, 32);
  auto out = PixelBuffer::make(64, 32);
  ASSERT_TRUE(convert.convert(padded.data(), padded.size(), stride, *out));
  EXPECT_LE(meanDifference(*picture, *out), 6);
}

TEST(FrameConverter, RefusesWhatItCannotConvert) {
  auto picture = PixelBuffer::make(64, 32);
  drawSyntheticFrame(*picture, 1);
  const auto yuyv = encodeCameraFrame(*picture, CameraPixelFormat::yuyv);
  const auto nv12 = encodeCameraFrame(*picture, CameraPixelFormat::nv12);
  auto jpeg = encodeCameraFrame(*picture, CameraPixelFormat::mjpeg);
  auto out = PixelBuffer::make(64, 32);
  auto wrongSize = PixelBuffer::make(32, 32);
  std::vector<std::uint8_t> garbage(4000, 0x42);

  FrameConverter y(CameraPixelFormat::yuyv, 64, 32);
  EXPECT_FALSE(y.convert(yuyv.data(), yuyv.size() - 1, 0, *out)) << "a short frame";
  EXPECT_FALSE(y.convert(yuyv.data(), yuyv.size(), 0, *wrongSize));
  EXPECT_FALSE(y.convert(nullptr, 0, 0, *out));
  FrameConverter n(CameraPixelFormat::nv12, 64, 32);
  EXPECT_FALSE(n.convert(nv12.data(), 64 * 32, 0, *out)) << "luma without chroma";
  FrameConverter m(CameraPixelFormat::mjpeg, 64, 32);
  EXPECT_FALSE(m.convert(garbage.data(), garbage.size(), 0, *out)) << "not a JPEG";
  FrameConverter other(CameraPixelFormat::mjpeg, 128, 64);
  auto big = PixelBuffer::make(128, 64);
  EXPECT_FALSE(other.convert(jpeg.data(), jpeg.size(), 0, *big)) << "a JPEG of another size";
  EXPECT_TRUE(m.convert(jpeg.data(), jpeg.size(), 0, *out)) << "and the decoder still works after bad input";
}

// The camera's MJPEG decoder against FFmpeg's on webcam-like frames: each subsampling a camera
// sends, noise, and an odd size whose chroma does not divide evenly.
TEST(FrameConverter, MjpegDecodesAsFfmpegDoes) {
  struct Case {
    int width, height;
    AVPixelFormat layout;
    int noise;
  };
  const Case cases[] = {{640, 480, AV_PIX_FMT_YUVJ422P, 0},
                        {640, 480, AV_PIX_FMT_YUVJ422P, 10},
                        {320, 240, AV_PIX_FMT_YUVJ420P, 6},
                        {322, 178, AV_PIX_FMT_YUVJ420P, 6},
                        {160, 120, AV_PIX_FMT_YUVJ444P, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << av_get_pix_fmt_name(c.layout) << " noise "
                                    << c.noise);
    auto picture = PixelBuffer::make(c.width, c.height);
    drawSyntheticFrame(*picture, 0x1234);
    addNoise(*picture, c.noise);
    const auto jpeg = encodeMjpeg(*picture, 2, c.layout);
    FfmpegMjpegDecoder ffmpeg;
    auto reference = PixelBuffer::make(c.width, c.height);
    ASSERT_TRUE(ffmpeg.decode(jpeg.data(), jpeg.size(), *reference));
    FrameConverter convert(CameraPixelFormat::mjpeg, c.width, c.height);
    auto out = PixelBuffer::make(c.width, c.height);
    ASSERT_TRUE(convert.convert(jpeg.data(), jpeg.size(), 0, *out));
    EXPECT_LE(meanDifference(*reference, *out), 1.5);
    EXPECT_LE(maxDifference(*reference, *out), 12);
    EXPECT_EQ(readSyntheticFrameIndex(*out), 0x1234);
    for (int y = 0; y < c.height; y += 7) EXPECT_EQ(out->row(y)[4 * (c.width - 1) + 3], 255) << "opaque";
  }
}

// What a camera's bus or firmware can deliver in place of a frame: each is refused, and the next
// good frame decodes.
TEST(FrameConverter, CorruptMjpegFailsCleanly) {
  auto picture = PixelBuffer::make(320, 240);
  drawSyntheticFrame(*picture, 77);
  const auto jpeg = encodeMjpeg(*picture, 2, AV_PIX_FMT_YUVJ422P);
  std::vector<std::uint8_t> flipped = jpeg;
  flipped[jpeg.size() / 2] ^= 0xFF;  // damaged entropy data still gives a whole picture
  std::vector<std::uint8_t> padded = jpeg;
  padded.resize(jpeg.size() + 512, 0);  // cameras that pad their frames with zeros
  const struct {
    const char* what;
    std::vector<std::uint8_t> data;
    bool decodes;
  } cases[] = {
      {"cut short", {jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3)}, false},
      {"header only", {jpeg.begin(), jpeg.begin() + 200}, false},
      {"no start marker", {jpeg.begin() + 2, jpeg.end()}, false},
      {"zeros", std::vector<std::uint8_t>(jpeg.size(), 0), false},
      {"an end marker alone", {0xFF, 0xD8, 0xFF, 0xD9}, false},
      {"garbage before an end marker", [&] {
         std::vector<std::uint8_t> g(5000, 0x5A);
         g.push_back(0xFF);
         g.push_back(0xD9);
         return g;
       }(), false},
      {"a damaged byte", flipped, true},
      {"zero padding", padded, true},
  };
  FrameConverter convert(CameraPixelFormat::mjpeg, 320, 240);
  auto out = PixelBuffer::make(320, 240);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(convert.convert(c.data.data(), c.data.size(), 0, *out), c.decodes);
    ASSERT_TRUE(convert.convert(jpeg.data(), jpeg.size(), 0, *out));
    EXPECT_LE(meanDifference(*picture, *out), 8);
  }
}

// A consumer that needs less than the picture gets MJPEG decoded at the largest of 1/2, 1/4 and
// 1/8 that still covers what it asked for, and that picture is the full one seen smaller.
TEST(FrameConverter, MjpegDecodesReducedToTheLargestReductionThatCoversTheAskedSize) {
  struct Case {
    int cameraWidth, cameraHeight;
    FrameSizeLimit asked;
    FrameSize decoded;
  };
  const Case cases[] = {
      {1920, 1080, {}, {1920, 1080}},            // none: full size
      {1920, 1080, {1920, 1080}, {1920, 1080}},
      {1920, 1080, {2560, 1440}, {1920, 1080}},  // more than the camera has
      {1920, 1080, {961, 300}, {1920, 1080}},    // a half would be a pixel short
      {1920, 1080, {960, 540}, {960, 540}},
      {1920, 1080, {900, 300}, {960, 540}},      // a wide eyeline strip
      {1920, 1080, {300, 541}, {1920, 1080}},    // a tall one needs the height
      {1920, 1080, {480, 270}, {480, 270}},
      {1920, 1080, {479, 100}, {480, 270}},
      {1920, 1080, {240, 135}, {240, 135}},
      {1920, 1080, {1, 1}, {240, 135}},          // never below an eighth
      {1280, 720, {640, 200}, {640, 360}},
      {322, 178, {80, 44}, {81, 45}},            // odd sizes round up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cameraWidth << "x" << c.cameraHeight << " asked " << c.asked.width << "x"
                                    << c.asked.height);
    auto picture = PixelBuffer::make(c.cameraWidth, c.cameraHeight);
    drawSyntheticFrame(*picture, 0x2B);
    addNoise(*picture, 4);
    const auto jpeg = encodeMjpeg(*picture, 2, AV_PIX_FMT_YUVJ422P);
    FrameConverter convert(CameraPixelFormat::mjpeg, c.cameraWidth, c.cameraHeight);
    const FrameSize size = convert.outputSize(c.asked);
    ASSERT_EQ(size, c.decoded);
    auto out = PixelBuffer::make(size.width, size.height);
    ASSERT_TRUE(convert.convert(jpeg.data(), jpeg.size(), 0, *out));
    EXPECT_EQ(out->fullWidth(), c.cameraWidth);
    EXPECT_EQ(out->fullHeight(), c.cameraHeight);
    EXPECT_EQ(out->isReduced(), size.width != c.cameraWidth);
    EXPECT_EQ(out->row(size.height - 1)[4 * (size.width - 1) + 3], 255) << "opaque";
    // TurboJPEG's reduced inverse DCT against the full picture's blocks of that reduction
    // averaged (a last, partial block over what it has).
    const int factor = static_cast<int>(std::lround(double(c.cameraWidth) / size.width));
    auto reference = PixelBuffer::make(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          int sum = 0, n = 0;
          for (int sy = y * factor; sy < std::min((y + 1) * factor, c.cameraHeight); ++sy)
            for (int sx = x * factor; sx < std::min((x + 1) * factor, c.cameraWidth); ++sx, ++n)
              sum += picture->row(sy)[4 * sx + ch];
          reference->mutableRow(y)[4 * x + ch] = static_cast<std::uint8_t>((sum + n / 2) / n);
        }
    EXPECT_LE(meanDifference(*reference, *out), 4.0);
  }
}

TEST(FrameConverter, OnlyMjpegIsReducedAndOnlyToItsOwnReductions) {
  auto picture = PixelBuffer::make(640, 480);
  drawSyntheticFrame(*picture, 5);
  for (CameraPixelFormat format : {CameraPixelFormat::bgra, CameraPixelFormat::yuyv, CameraPixelFormat::nv12}) {
    SCOPED_TRACE(pixelFormatName(format));
    FrameConverter convert(format, 640, 480);
    EXPECT_EQ(convert.outputSize({160, 120}), (FrameSize{640, 480}));
    const auto data = encodeCameraFrame(*picture, format);
    auto half = PixelBuffer::make(320, 240);
    EXPECT_FALSE(convert.convert(data.data(), data.size(), 0, *half));
  }
  const auto jpeg = encodeCameraFrame(*picture, CameraPixelFormat::mjpeg);
  FrameConverter convert(CameraPixelFormat::mjpeg, 640, 480);
  auto notAReduction = PixelBuffer::make(321, 240);
  EXPECT_FALSE(convert.convert(jpeg.data(), jpeg.size(), 0, *notAReduction));
  // A buffer of the full size after a reduced one says it is not reduced any more.
  auto quarter = PixelBuffer::make(160, 120);
  ASSERT_TRUE(convert.convert(jpeg.data(), jpeg.size(), 0, *quarter));
  auto full = PixelBuffer::make(640, 480);
  full->setFullSize(1280, 960);
  ASSERT_TRUE(convert.convert(jpeg.data(), jpeg.size(), 0, *full));
  EXPECT_FALSE(full->isReduced());
}

}  // namespace
}  // namespace cw::test
