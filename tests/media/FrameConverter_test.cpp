// Camera frames in each layout a driver delivers, converted to BGRA.
#include <gtest/gtest.h>

#include "platform/media/FrameConverter.h"
#include "platform/media/SyntheticFrame.h"
#include "tests/media/detail/CameraTestFrames.h"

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

}  // namespace
}  // namespace cw::test
