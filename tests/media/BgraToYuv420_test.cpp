// The movie's picture conversion: our own pass beside libswscale's on camera-like frames, and
// its colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/media/detail/BgraToYuv420.h"

namespace cw::test {
namespace {

using detail::BgraToYuv420;

// A drifting gradient, sensor noise (none for `noiseless`) and hard-edged blocks, as a camera
// sees a room.
std::shared_ptr<PixelBuffer> cameraLike(int width, int height, unsigned seed, bool noiseless = false) {
  // The generator is seeded, so a given size and seed give the same frame on every run.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(noiseless ? 0 : -6, noiseless ? 0 : 6);
  auto frame = PixelBuffer::make(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = frame->mutableRow(y);
    for (int x = 0; x < width; ++x, p += 4) {
      // Ramps with x + y: at 1920x1080 the top-left pixel is 0, and x + y = 1500 gives 1500 * 255
      // / 3000 = 127.
      const int base = (x + y) * 255 / (width + height);
      // 24-pixel tiles on every fifth diagonal are a flat 230, which makes the hard edges.
      const bool block = ((x / 24 + y / 24) % 5) == 0;
      const int v = std::clamp((block ? 230 : base) + noise(random), 0, 255);
      // Bytes go blue, green, red, alpha, the same order the colour test writes.
      p[0] = std::uint8_t(v);
      p[1] = std::uint8_t(std::clamp(v + 20 + noise(random), 0, 255));
      p[2] = std::uint8_t(255 - v);
      p[3] = 255;
    }
  }
  return frame;
}

struct Planes {
  // Chroma planes are half size rounded up: 35x17 gives 18x9.
  Planes(int width, int height)
      : w{width, (width + 1) / 2, (width + 1) / 2}, h{height, (height + 1) / 2, (height + 1) / 2} {
    for (int i = 0; i < 3; ++i) {
      // 1920 stays 1920, while 642 becomes 704 and its 321-wide chroma plane becomes 384.
      strides[i] = (w[i] + 63) / 64 * 64;  // padded, as libavcodec's are
      // Filled with 0xEE, so a byte the converter never wrote can be told apart.
      bytes[i].assign(std::size_t(strides[i]) * std::size_t(h[i]), 0xEE);
      data[i] = bytes[i].data();
    }
  }
  int w[3], h[3];
  int strides[3];
  std::vector<std::uint8_t> bytes[3];
  std::uint8_t* data[3];
};

struct Difference {
  int worst = 0;
  double mean = 0;  // of the absolute differences
  double bias = 0;  // mean signed difference
};
// Only the w × h samples of a plane are compared, not the padding. e is a minus b, so a positive
// bias means a is higher.
Difference compare(const Planes& a, const Planes& b, int plane) {
  Difference d;
  double total = 0, signedTotal = 0;
  for (int y = 0; y < a.h[plane]; ++y)
    for (int x = 0; x < a.w[plane]; ++x) {
      const int e = int(a.data[plane][y * a.strides[plane] + x]) - int(b.data[plane][y * b.strides[plane] + x]);
      d.worst = std::max(d.worst, std::abs(e));
      total += std::abs(e);
      signedTotal += e;
    }
  const double n = double(a.w[plane]) * a.h[plane];
  d.mean = total / n;
  d.bias = signedTotal / n;
  return d;
}

// 35x17 adds odd sides to the movie sizes.
const int kSizes[][2] = {{1920, 1080}, {1280, 720}, {642, 362}, {35, 17}};
// The sizes a movie has (even sides, as every camera and the synthetic ones have).
const int kMovieSizes[][2] = {{1920, 1080}, {1280, 720}, {642, 362}};

TEST(BgraToYuv420, OurPassMatchesLibswscaleOnCameraLikeFrames) {
  BgraToYuv420 ours;
  // Without the own pass, ours would only be comparing libswscale with itself.
  if (!ours.usesOwnPass()) GTEST_SKIP() << "no AVX2 here: libswscale converts every frame";
  BgraToYuv420 reference(BgraToYuv420::Method::libswscale);
  for (const bool noiseless : {false, true}) {
    for (const auto& [w, h] : kMovieSizes) {
      // Seeding with the width gives each size its own noise.
      const auto frame = cameraLike(w, h, unsigned(w), noiseless);
      Planes a(w, h), b(w, h);
      ASSERT_TRUE(ours(*frame, a.data, a.strides, w, h));
      ASSERT_TRUE(reference(*frame, b.data, b.strides, w, h));
      const std::string what = std::to_string(w) + "x" + std::to_string(h) + (noiseless ? " noiseless" : " noisy");
      const Difference luma = compare(a, b, 0);
      EXPECT_LE(luma.worst, 1) << what;
      EXPECT_LT(luma.mean, 0.05) << what;
      for (int plane = 1; plane < 3; ++plane) {
        const Difference chroma = compare(a, b, plane);
        // libswscale takes a sample's chroma from its upper row, ours from the mean of both:
        // on noisy pictures a sample differs by a few steps, never on average.
        EXPECT_LT(std::abs(chroma.bias), 0.2) << what << " plane " << plane;
        // Noiseless frames have smooth chroma, so the upper-row and two-row rules agree within one
        // step.
        EXPECT_LE(chroma.worst, noiseless ? 1 : 8) << what << " plane " << plane;
        EXPECT_LT(chroma.mean, noiseless ? 0.2 : 2.0) << what << " plane " << plane;
      }
    }
  }
}

TEST(BgraToYuv420, TheAvx2PassGivesThePlainPassBytes) {
  for (const auto& [w, h] : kSizes) {
    const auto frame = cameraLike(w, h, 7);
    Planes a(w, h), b(w, h);
    // GTEST_SKIP ends the whole test at the first size, so no later size runs without AVX2.
    if (!detail::bgraToYuv420Avx2(*frame, a.data, a.strides)) GTEST_SKIP() << "no AVX2 here";
    detail::bgraToYuv420Plain(*frame, b.data, b.strides);
    // The two passes must give the same bytes on every plane, odd sizes included.
    for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(compare(a, b, plane).worst, 0) << w << "x" << h << " " << plane;
  }
}

TEST(BgraToYuv420, ColoursInBt709VideoRange) {
  struct Case {
    std::uint8_t b, g, r;
    int y, u, v;
  };
  // White maps to 235,128,128 and black to 16,128,128: video range, not the full 0 to 255.
  const Case cases[] = {
      {255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128},   {0, 0, 255, 63, 102, 240},
      {0, 255, 0, 173, 42, 26},       {255, 0, 0, 32, 240, 118},  {128, 128, 128, 126, 128, 128},
  };
  BgraToYuv420 ours;
  for (const Case& c : cases) {
    auto frame = PixelBuffer::make(35, 7);  // a right-hand tail, odd sides
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 35; ++x) {
        std::uint8_t* p = frame->mutableRow(y) + 4 * x;
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
      }
    Planes out(35, 7);
    ASSERT_TRUE(ours(*frame, out.data, out.strides, 35, 7));
    for (int plane = 0; plane < 3; ++plane) {
      // The input is uniform, so every sample of a plane must hit the target within 1, including
      // the tail column and the last row.
      const int want = plane == 0 ? c.y : plane == 1 ? c.u : c.v;
      for (int y = 0; y < out.h[plane]; ++y)
        for (int x = 0; x < out.w[plane]; ++x)
          ASSERT_NEAR(out.data[plane][y * out.strides[plane] + x], want, 1)
              << int(c.r) << "," << int(c.g) << "," << int(c.b) << " plane " << plane << " at " << x << "," << y;
    }
  }
}

TEST(BgraToYuv420, AnotherSizeIsScaledByLibswscale) {
  BgraToYuv420 ours;
  const auto frame = cameraLike(1280, 720, 3);
  Planes out(640, 360);
  // Asks for 640x360 output from a 1280x720 frame, a size other than the frame's.
  ASSERT_TRUE(ours(*frame, out.data, out.strides, 640, 360));
  // The last sample of each plane, at stride * (h - 1) + w - 1, must no longer hold the 0xEE fill.
  for (int plane = 0; plane < 3; ++plane)
    EXPECT_NE(out.data[plane][std::size_t(out.strides[plane]) * (out.h[plane] - 1) + out.w[plane] - 1], 0xEE)
        << "the whole plane written, " << plane;
}

}  // namespace
}  // namespace cw::test
