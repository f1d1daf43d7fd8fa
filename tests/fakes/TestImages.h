// Small BGRA pictures for the filter tests: random or uniform, flipped, and compared.
//
//   auto image = randomImage(17, 9, 3);            // seed 3
//   EXPECT_LE(maxDifference(*a, *b), 1);
//
// The suite that includes this links cw_media. Test thread only.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "platform/media/PixelBuffer.h"

namespace cw::test {

[[nodiscard]] inline std::shared_ptr<PixelBuffer> randomImage(int width, int height, unsigned seed,
                                                              std::size_t stride = 0) {
  auto image = PixelBuffer::make(width, height, stride);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image->mutableRow(y);
    for (int i = 0; i < 4 * width; ++i) row[i] = static_cast<std::uint8_t>(rng() & 0xFF);
  }
  return image;
}

[[nodiscard]] inline std::shared_ptr<PixelBuffer> uniformImage(int width, int height, std::uint8_t b, std::uint8_t g,
                                                               std::uint8_t r, std::uint8_t a = 255) {
  auto image = PixelBuffer::make(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image->mutableRow(y);
    for (int x = 0; x < width; ++x) {
      row[4 * x] = b;
      row[4 * x + 1] = g;
      row[4 * x + 2] = r;
      row[4 * x + 3] = a;
    }
  }
  return image;
}

// Mirrored left to right, or top to bottom.
[[nodiscard]] inline std::shared_ptr<PixelBuffer> flipped(const PixelBuffer& in, bool horizontally) {
  auto out = PixelBuffer::make(in.width(), in.height());
  for (int y = 0; y < in.height(); ++y) {
    const std::uint8_t* src = in.row(horizontally ? y : in.height() - 1 - y);
    std::uint8_t* dst = out->mutableRow(y);
    for (int x = 0; x < in.width(); ++x) std::memcpy(dst + 4 * x, src + 4 * (horizontally ? in.width() - 1 - x : x), 4);
  }
  return out;
}

// The largest difference of one channel between two pictures of one size, over the first
// `channels` of B, G, R, A; 256 when the sizes differ.
[[nodiscard]] inline int maxDifference(const PixelBuffer& a, const PixelBuffer& b, int channels = 4) {
  if (a.width() != b.width() || a.height() != b.height()) return 256;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int c = 0; c < channels; ++c) worst = std::max(worst, std::abs(a.row(y)[4 * x + c] - b.row(y)[4 * x + c]));
  return worst;
}

[[nodiscard]] inline bool samePixels(const PixelBuffer& a, const PixelBuffer& b) { return maxDifference(a, b) == 0; }

}  // namespace cw::test
