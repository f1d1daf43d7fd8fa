// The camera's own MJPEG path: libjpeg's samples through our colour step, against libjpeg-turbo
// decoding the same frames straight to BGRA, on every layout a camera sends and some it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>

#include "platform/media/SyntheticFrame.h"
#include "platform/media/detail/RawJpegDecoder.h"
#include "platform/media/detail/YccToBgra.h"
#include "tests/media/detail/CameraTestFrames.h"

namespace cw::test {
namespace {

using detail::RawJpegDecoder;
using Result = RawJpegDecoder::Result;

struct Layout {
  const char* name;
  int lumaH, lumaV;  // sampling factors (grey: no chroma)
  int chromaH = 1, chromaV = 1;
  int restartRows = 0;
  bool grey = false;
  bool progressive = false;
  bool noHuffmanTables = false;  // as many cameras send their frames: the standard tables implied
};

// `jpeg` without its DHT segments.
std::vector<std::uint8_t> withoutHuffmanTables(const std::vector<std::uint8_t>& jpeg) {
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
    const std::size_t length = 2 + (std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    if (jpeg[i + 1] != 0xC4) out.insert(out.end(), jpeg.begin() + long(i), jpeg.begin() + long(i + length));
    i += length;
  }
  out.insert(out.end(), jpeg.begin() + long(i), jpeg.end());
  return out;
}

// `picture` as libjpeg's encoder writes it in `layout`, at quality 92 (fine, as webcams send).
std::vector<std::uint8_t> encodeJpeg(const PixelBuffer& picture, const Layout& layout) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  if (layout.grey) {
    jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  } else {
    info.comp_info[0].h_samp_factor = layout.lumaH;
    info.comp_info[0].v_samp_factor = layout.lumaV;
    for (int c : {1, 2}) {
      info.comp_info[c].h_samp_factor = layout.chromaH;
      info.comp_info[c].v_samp_factor = layout.chromaV;
    }
  }
  if (layout.progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = layout.restartRows;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(bytes, bytes + size);
  std::free(bytes);
  return layout.noHuffmanTables ? withoutHuffmanTables(out) : out;
}

// libjpeg-turbo's own decoding to BGRA with the same quick inverse DCT and chroma repeated, so
// only the colour step differs.
std::shared_ptr<PixelBuffer> turboJpegDecode(const std::vector<std::uint8_t>& jpeg, int width, int height) {
  auto out = PixelBuffer::make(width, height);
  tjhandle handle = tjInitDecompress();
  const int r = tjDecompress2(handle, jpeg.data(), jpeg.size(), out->mutableRow(0), width,
                              static_cast<int>(out->stride()), height, TJPF_BGRA, TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT);
  tjDestroy(handle);
  return r == 0 ? out : nullptr;
}

std::shared_ptr<PixelBuffer> noisyPicture(int width, int height, int noise) {
  auto picture = PixelBuffer::make(width, height);
  drawSyntheticFrame(*picture, 0x2468);
  addNoise(*picture, noise);
  return picture;
}

// Each layout a camera sends, at sizes whose last MCU is whole, cut in a row band, cut across,
// and odd both ways (a chroma column and row covering one luma sample), with and without
// restart markers or Huffman tables: within one step of libjpeg's own colours everywhere, the same bytes with the
// plain loop as with the vectors, and the picture's frame number still readable.
TEST(RawJpegDecoder, CameraLayoutsDecodeAsLibjpegTurboDoes) {
  const Layout layouts[] = {{"4:2:2", 2, 1},
                            {"4:2:2 coded as FFmpeg codes it", 2, 2, 1, 2},
                            {"4:2:0", 2, 2},
                            {"4:4:4", 1, 1},
                            {"4:4:4 in factors of 2 across", 2, 1, 2, 1},
                            {"4:4:0", 1, 2},
                            {"4:2:2 restart markers every row", 2, 1, 1, 1, 1},
                            {"4:2:0 restart markers every 3 rows", 2, 2, 1, 1, 3},
                            {"4:2:2 without Huffman tables", 2, 1, 1, 1, 0, false, false, true}};
  const struct {
    int width, height;
  } sizes[] = {{1920, 1080}, {640, 480}, {320, 248}, {322, 178}, {1281, 17}, {33, 9}};
  for (const auto& layout : layouts) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << layout.name << " " << size.width << "x" << size.height);
      const auto picture = noisyPicture(size.width, size.height, 6);
      const auto jpeg = encodeJpeg(*picture, layout);
      const std::vector<std::uint8_t> dht{0xFF, 0xC4};
      EXPECT_EQ(std::search(jpeg.begin(), jpeg.end(), dht.begin(), dht.end()) == jpeg.end(), layout.noHuffmanTables);
      const auto reference = turboJpegDecode(jpeg, size.width, size.height);
      ASSERT_TRUE(reference);
      RawJpegDecoder vectors, plain(detail::YccMethod::plain);
      auto out = PixelBuffer::make(size.width, size.height), outPlain = PixelBuffer::make(size.width, size.height);
      ASSERT_EQ(vectors.decode(jpeg.data(), jpeg.size(), *out), Result::decoded);
      ASSERT_EQ(plain.decode(jpeg.data(), jpeg.size(), *outPlain), Result::decoded);
      EXPECT_LE(maxDifference(*reference, *out), 1);
      EXPECT_LE(meanDifference(*reference, *out), 0.05);
      EXPECT_EQ(maxDifference(*outPlain, *out), 0);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) ASSERT_EQ(out->row(y)[4 * x + 3], 255) << "opaque at " << x << "," << y;
      }
      if (size.height >= 120) {
        EXPECT_EQ(readSyntheticFrameIndex(*out), 0x2468);
      }
    }
  }
}

// What a camera does not send goes to the general decoder, and the decoder is still good after.
TEST(RawJpegDecoder, OtherLayoutsAreLeftToTheGeneralDecoder) {
  const Layout others[] = {{"grey", 1, 1, 1, 1, 0, true},
                           {"progressive 4:2:2", 2, 1, 1, 1, 0, false, true},
                           {"4:1:1", 4, 1},
                           {"chroma of a third", 3, 1},
                           {"chroma finer than luma", 1, 1, 2, 1}};
  const auto picture = noisyPicture(64, 48, 4);
  const auto good = encodeJpeg(*picture, {"4:2:2", 2, 1});
  RawJpegDecoder decoder;
  auto out = PixelBuffer::make(64, 48);
  for (const auto& layout : others) {
    SCOPED_TRACE(layout.name);
    const auto jpeg = encodeJpeg(*picture, layout);
    EXPECT_EQ(decoder.decode(jpeg.data(), jpeg.size(), *out), Result::otherLayout);
    EXPECT_EQ(decoder.decode(good.data(), good.size(), *out), Result::decoded);
  }
}

// Damage anywhere in a frame: a failure or a whole picture, never a crash, and the next frame
// decodes. A frame of another size than the buffer's is refused before any decoding.
TEST(RawJpegDecoder, DamagedFramesFailOrDecodeAndTheNextFrameIsWhole) {
  const auto picture = noisyPicture(96, 64, 4);
  const auto jpeg = encodeJpeg(*picture, {"4:2:0", 2, 2});
  const auto reference = turboJpegDecode(jpeg, 96, 64);
  RawJpegDecoder decoder;
  auto out = PixelBuffer::make(96, 64);
  auto wrongSize = PixelBuffer::make(64, 96);
  EXPECT_EQ(decoder.decode(jpeg.data(), jpeg.size(), *wrongSize), Result::failed);
  EXPECT_EQ(decoder.decode(jpeg.data(), 0, *out), Result::failed);
  std::mt19937 random(7);
  int failed = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<std::uint8_t> damaged = jpeg;
    const int flips = 1 + trial % 4;
    for (int k = 0; k < flips; ++k)
      damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    if (trial % 5 == 0) damaged.resize(random() % damaged.size());
    if (decoder.decode(damaged.data(), damaged.size(), *out) == Result::failed) ++failed;
    ASSERT_EQ(decoder.decode(jpeg.data(), jpeg.size(), *out), Result::decoded) << "after damage " << trial;
    ASSERT_LE(maxDifference(*reference, *out), 1);
  }
  EXPECT_GT(failed, 0);
}

// The colour step alone, on every byte value and row widths around its 32-pixel runs: the
// vectors and the plain loop agree, nothing past the row is written, and a row that is not
// aligned is stored as well as one that is.
TEST(YccToBgra, VectorsAndPlainLoopAgreeOnEveryWidthAndTouchNothingPastTheRow) {
  std::mt19937 random(11);
  for (int step : {1, 2}) {
    for (int width : {1, 2, 31, 32, 33, 63, 64, 65, 95, 1279, 1280, 1281, 1920}) {
      SCOPED_TRACE(testing::Message() << "step " << step << " width " << width);
      const int chroma = (width + step - 1) / step;
      std::vector<std::uint8_t> y(width), cb(chroma), cr(chroma);
      for (int i = 0; i < width; ++i) y[i] = static_cast<std::uint8_t>(i < 256 ? i : random());
      for (int i = 0; i < chroma; ++i) {
        cb[i] = static_cast<std::uint8_t>(i < 256 ? 255 - i : random());
        cr[i] = static_cast<std::uint8_t>(i < 256 ? i * 7 : random());
      }
      for (int offset : {0, 4}) {
        constexpr std::uint8_t kGuard = 0xA5;
        alignas(64) static std::uint8_t vectors[4 * 1920 + 64 + 16], plain[4 * 1920 + 64 + 16];
        std::fill(std::begin(vectors), std::end(vectors), kGuard);
        std::fill(std::begin(plain), std::end(plain), kGuard);
        detail::yccRowToBgra(y.data(), cb.data(), cr.data(), width, step, vectors + offset);
        detail::finishStreamedStores();
        detail::yccRowToBgra(y.data(), cb.data(), cr.data(), width, step, plain + offset, detail::YccMethod::plain);
        ASSERT_TRUE(std::equal(std::begin(vectors), std::end(vectors), std::begin(plain)));
        for (int i = 0; i < offset; ++i) EXPECT_EQ(vectors[i], kGuard);
        for (std::size_t i = offset + 4 * width; i < sizeof vectors; ++i) ASSERT_EQ(vectors[i], kGuard) << i;
      }
    }
  }
}

// JPEG's colours (full-range BT.601) at the corners and centre of the colour cube.
TEST(YccToBgra, GivesJpegsColours) {
  const struct {
    std::uint8_t y, cb, cr;
    std::uint8_t b, g, r;
  } cases[] = {// black, white, grey
               {0, 128, 128, 0, 0, 0},
               {255, 128, 128, 255, 255, 255},
               {128, 128, 128, 128, 128, 128},
               // red, green and blue as JPEG encoders code them
               {76, 85, 255, 0, 0, 254},
               {150, 44, 21, 1, 255, 0},
               {29, 255, 107, 254, 0, 0},
               // outside the cube: each channel clamped on its own
               {255, 0, 255, 28, 208, 255},
               {0, 255, 0, 225, 48, 0},
               {40, 200, 60, 168, 64, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.y) << " " << int(c.cb) << " " << int(c.cr));
    for (const auto method : {detail::YccMethod::automatic, detail::YccMethod::plain}) {
      std::vector<std::uint8_t> y(40, c.y), cb(40, c.cb), cr(40, c.cr), bgra(4 * 40);
      detail::yccRowToBgra(y.data(), cb.data(), cr.data(), 40, 1, bgra.data(), method);
      for (int x : {0, 39}) {
        EXPECT_NEAR(bgra[4 * x], c.b, 1);
        EXPECT_NEAR(bgra[4 * x + 1], c.g, 1);
        EXPECT_NEAR(bgra[4 * x + 2], c.r, 1);
        EXPECT_EQ(bgra[4 * x + 3], 255);
      }
    }
  }
}

}  // namespace
}  // namespace cw::test
