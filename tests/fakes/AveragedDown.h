// A picture averaged down to a smaller size: what a picture of that size shows of the larger
// one, the reference for reduced decodes and for enhancement at a reduced size.
//
//   auto small = averagedDown(*picture, 480, 270);
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/media/PixelBuffer.h"

namespace cw::test {

// `picture` averaged down to width x height, each output pixel the mean of the input pixels
// its area covers: what a picture of that size shows of the larger one.
[[nodiscard]] inline std::shared_ptr<PixelBuffer> averagedDown(const PixelBuffer& picture, int width, int height) {
  auto out = PixelBuffer::make(width, height);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * picture.height() / height, y1 = std::max(y0 + 1, (y + 1) * picture.height() / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * picture.width() / width, x1 = std::max(x0 + 1, (x + 1) * picture.width() / width);
      for (int c = 0; c < 4; ++c) {
        long sum = 0;
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx) sum += picture.row(sy)[4 * sx + c];
        const long n = long(y1 - y0) * (x1 - x0);
        out->mutableRow(y)[4 * x + c] = static_cast<std::uint8_t>((sum + n / 2) / n);
      }
    }
  }
  return out;
}

}  // namespace cw::test
