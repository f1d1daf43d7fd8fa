// Frames like a real camera's for the capture benchmarks: a gradient that drifts, sensor
// noise, a few hard edges. The noise is what makes them costly to encode, unlike the
// synthetic camera's flat pictures.
//
//   const auto frames = cw::bench::cameraLikeFrames(1920, 1080, 16);
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/media/PixelBuffer.h"

namespace cw::bench {

inline std::vector<std::shared_ptr<PixelBuffer>> cameraLikeFrames(int width, int height, int count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-6, 6);
  std::vector<std::shared_ptr<PixelBuffer>> frames;
  for (int f = 0; f < count; ++f) {
    auto frame = PixelBuffer::make(width, height);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* p = frame->mutableRow(y);
      for (int x = 0; x < width; ++x, p += 4) {
        const int base = (x + y + f * 4) * 255 / (width + height);
        const bool block = ((x / 96 + y / 96 + f / 8) % 5) == 0;
        const int v = std::clamp((block ? 230 : base) + noise(random), 0, 255);
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(std::clamp(v + 20, 0, 255));
        p[2] = std::uint8_t(255 - v);
        p[3] = 255;
      }
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace cw::bench
