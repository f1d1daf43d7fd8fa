// Test frames that carry their index: a mid-grey picture with a row of kIndexBits large
// blocks (white for a set bit, black for a clear one, lowest bit first) that survive H.264, and
// the reader that finds the index again in a decoded picture's luma plane. Pure; any thread.
//
//   auto frame = PixelBuffer::make(640, 480);
//   test::paintMarkerFrame(*frame, 7);
//   EXPECT_EQ(test::readMarkerIndex(luma, 640, 480, 640), 7);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/media/PixelBuffer.h"

namespace cw::test {

inline constexpr int kMarkerIndexBits = 12;

struct MarkerBlock {
  int x0, y0, x1, y1;
};

// Bit `bit`'s block in a picture of width x height: a row across the middle third.
inline MarkerBlock markerBlock(int width, int height, int bit) {
  const int w = width / (kMarkerIndexBits + 2);
  const int h = height / 4;
  const int x0 = w * (bit + 1);
  const int y0 = height / 2 - h / 2;
  return {x0, y0, x0 + w, y0 + h};
}

inline void paintMarkerFrame(PixelBuffer& frame, std::uint32_t index) {
  for (int y = 0; y < frame.height(); ++y) std::memset(frame.mutableRow(y), 128, std::size_t(frame.width()) * 4);
  for (int bit = 0; bit < kMarkerIndexBits; ++bit) {
    const std::uint8_t v = (index >> bit) & 1 ? 255 : 0;
    const MarkerBlock b = markerBlock(frame.width(), frame.height(), bit);
    for (int y = b.y0; y < b.y1; ++y) {
      std::uint8_t* p = frame.mutableRow(y) + std::size_t(b.x0) * 4;
      for (int x = b.x0; x < b.x1; ++x, p += 4) p[0] = p[1] = p[2] = v, p[3] = 255;
    }
  }
}

// The index in an 8-bit luma picture; none when a block is neither clearly dark nor light.
inline std::optional<std::uint32_t> readMarkerIndex(const std::uint8_t* luma, int width, int height, std::size_t stride) {
  std::uint32_t index = 0;
  for (int bit = 0; bit < kMarkerIndexBits; ++bit) {
    const MarkerBlock b = markerBlock(width, height, bit);
    const std::uint8_t v = luma[std::size_t((b.y0 + b.y1) / 2) * stride + std::size_t((b.x0 + b.x1) / 2)];
    if (v > 170) {
      index |= 1u << bit;
    } else if (v > 85) {
      return std::nullopt;
    }
  }
  return index;
}

}  // namespace cw::test
