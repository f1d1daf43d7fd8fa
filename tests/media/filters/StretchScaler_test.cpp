#include "platform/media/filters/StretchScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "tests/fakes/TestImages.h"

namespace cw::filters {
namespace {

using test::randomImage;
using test::samePixels;

const std::uint8_t* pixel(const PixelBuffer& p, int x, int y) { return p.row(y) + std::size_t(x) * 4; }

TEST(StretchScaler, VectorAndPortableKernelsGiveTheSameBytes) {
  struct Case {
    int sw, sh, dw, dh;
    std::size_t sourceStride = 0, stride = 0;  // 0: packed rows
  } cases[] = {{1920, 1080, 1280, 720}, {640, 480, 1280, 720}, {3840, 2160, 1280, 720}, {1, 1, 1280, 720},
               {3, 2, 5, 7}, {1280, 720, 1280, 720}, {17, 9, 1, 1}, {2, 1, 1279, 3},
               // Two thirds on both axes, with its own kernels: the smallest, widths that leave a
               // few pixels past the last eight, padded rows, and one axis only.
               {3, 3, 2, 2}, {6, 9, 4, 6}, {1926, 1083, 1284, 722}, {1932, 1086, 1288, 724}, {27, 6, 18, 4},
               {1920, 1080, 1280, 720, 1920 * 4 + 64, 1280 * 4 + 32}, {1926, 1083, 1284, 722, 1926 * 4 + 8, 1284 * 4 + 4},
               {1920, 1000, 1280, 720}, {1900, 1080, 1280, 720},
               // The same size, a copy, between differently padded rows.
               {64, 8, 64, 8, 64 * 4 + 16, 64 * 4 + 32}};
  for (const Case& c : cases) {
    auto from = randomImage(c.sw, c.sh, unsigned(c.sw * 31 + c.dh), c.sourceStride);
    auto fast = PixelBuffer::make(c.dw, c.dh, c.stride);
    auto plain = PixelBuffer::make(c.dw, c.dh, c.stride);
    StretchScaler a, b;
    a.scale(*from, *fast);
    b.scalePortable(*from, *plain);
    EXPECT_TRUE(samePixels(*fast, *plain)) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
  }
}

TEST(StretchScaler, ACameraPictureScaledByTwoThirdsMatchesThePortableKernelsFrameAfterFrame) {
  // Smooth gradients with edges and noise, as a camera gives, scaled by one scaler for several
  // frames (its tables kept), then a size change and back.
  auto camera = [](int w, int h, int frame) {
    auto p = PixelBuffer::make(w, h);
    unsigned noise = 12345u + unsigned(frame);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        noise = noise * 1103515245u + 12345u;
        std::uint8_t* px = p->mutableRow(y) + std::size_t(x) * 4;
        const int edge = ((x / 97 + y / 61 + frame) % 3) * 60;
        px[0] = static_cast<std::uint8_t>(std::min(255, x * 255 / w + int(noise >> 29)));
        px[1] = static_cast<std::uint8_t>(std::min(255, y * 255 / h / 2 + edge));
        px[2] = static_cast<std::uint8_t>((x + y + frame * 7) & 0xFF);
        px[3] = 255;
      }
    return p;
  };
  StretchScaler fast, plain;
  const struct {
    int sw, sh, dw, dh;
  } sizes[] = {{1920, 1080, 1280, 720}, {1920, 1080, 1280, 720}, {1920, 1080, 1280, 720}, {640, 480, 1280, 720},
               {1920, 1080, 1280, 720}};
  for (int f = 0; f < int(std::size(sizes)); ++f) {
    const auto& s = sizes[f];
    auto from = camera(s.sw, s.sh, f);
    auto a = PixelBuffer::make(s.dw, s.dh);
    auto b = PixelBuffer::make(s.dw, s.dh);
    fast.scale(*from, *a);
    plain.scalePortable(*from, *b);
    EXPECT_TRUE(samePixels(*a, *b)) << "frame " << f;
  }
}

TEST(StretchScaler, EachAxisIsStretchedOnItsOwnAndAFlatPictureStaysFlat) {
  // A 4:3 picture of four flat quadrants fills 16:9 with its quadrants stretched, none cut off.
  auto from = PixelBuffer::make(640, 480);
  const std::uint8_t colours[4][4] = {{10, 20, 30, 255}, {200, 100, 50, 255}, {0, 255, 0, 255}, {90, 90, 90, 255}};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) std::memcpy(from->mutableRow(y) + x * 4, colours[(y >= 240) * 2 + (x >= 320)], 4);
  auto to = PixelBuffer::make(1280, 720);
  StretchScaler scaler;
  scaler.scale(*from, *to);
  const struct {
    int x, y, quadrant;
  } probes[] = {{0, 0, 0}, {637, 357, 0}, {642, 0, 1}, {1279, 357, 1}, {0, 362, 2}, {637, 719, 2}, {1279, 719, 3}};
  for (const auto& p : probes)
    EXPECT_EQ(std::memcmp(pixel(*to, p.x, p.y), colours[p.quadrant], 4), 0) << p.x << "," << p.y;
}

TEST(StretchScaler, AMarkerLandsWhereTheScaleSendsIt) {
  struct Case {
    int sw, sh, x, y;  // a 6 x 6 white marker at (x, y) on black
    double fx, fy;     // the scale of each axis into 1280 x 720
  } cases[] = {{1920, 1080, 600, 300, 2.0 / 3, 2.0 / 3}, {640, 480, 200, 120, 2.0, 1.5}};
  for (const Case& c : cases) {
    auto from = PixelBuffer::make(c.sw, c.sh);
    for (int y = 0; y < c.sh; ++y) std::memset(from->mutableRow(y), 0, std::size_t(c.sw) * 4);
    for (int y = c.y; y < c.y + 6; ++y) std::memset(from->mutableRow(y) + c.x * 4, 255, 24);
    auto to = PixelBuffer::make(1280, 720);
    StretchScaler().scale(*from, *to);
    // The marker's centre, scaled: white there, black well outside it.
    const int cx = int((c.x + 3) * c.fx), cy = int((c.y + 3) * c.fy);
    EXPECT_GT(pixel(*to, cx, cy)[1], 200) << c.sw;
    EXPECT_LT(pixel(*to, cx + int(10 * c.fx) + 2, cy)[1], 10) << c.sw;
    EXPECT_LT(pixel(*to, cx, cy + int(10 * c.fy) + 2)[1], 10) << c.sw;
  }
}

}  // namespace
}  // namespace cw::filters
