// StretchScaler: scales a BGRA frame to fill a frame of another size, each axis on its own
// (another aspect ratio is stretched, never cropped or letter-boxed), by bilinear
// interpolation between pixel centres: rows first, with 8-bit weights, then columns with 6-bit
// weights. The tables of one source and destination size are kept, so a steady stream of
// frames computes them once. SSE2 and SSSE3 where the processor has them (picked at run
// time), plain C++ otherwise; all give the same bytes. Two thirds on both axes (1920 x 1080
// into 1280 x 720, the virtual camera's usual case) has AVX2 kernels of its own that need no
// tables, with the same bytes again; the same size is a copy.
//
//   StretchScaler scaler;
//   scaler.scale(*camera, *virtualCameraFrame);   // 1920x1080 into 1280x720
//
// One thread at a time; never blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/media/PixelBuffer.h"

namespace cw::filters {

class StretchScaler {
 public:
  // Fills all of `to` from all of `from`; alpha is interpolated like the colours.
  void scale(const PixelBuffer& from, PixelBuffer& to);

  // The same with the plain C++ kernels, whatever the processor has (for tests).
  void scalePortable(const PixelBuffer& from, PixelBuffer& to);

 private:
  void prepare(const PixelBuffer& from, const PixelBuffer& to);
  void run(const PixelBuffer& from, PixelBuffer& to, bool vectors);

  int sourceWidth_ = 0, sourceHeight_ = 0, width_ = 0, height_ = 0;
  std::vector<std::int32_t> top_;      // per destination row: the upper source row
  std::vector<std::int32_t> bottom_;   // and the lower one
  std::vector<std::uint16_t> downWeight_;
  std::vector<std::int32_t> left_;     // per destination column: the left source pixel; right is next
  std::vector<std::uint8_t> across_;   // per destination column: 8 bytes, (64 - w, w) for each channel
  std::vector<std::uint8_t> blended_;  // one source row blended vertically
};

}  // namespace cw::filters
