// RawJpegDecoder: a camera's MJPEG frame to BGRA at its full size, through libjpeg's decoded
// YCbCr samples a band of rows at a time and our own colour step (YccToBgra), which is quicker
// than libjpeg's and stores the frame past the caches. It takes the layouts cameras send:
// sequential (baseline or extended) YCbCr with 4:2:2, 4:2:0, 4:4:4 or 4:4:0 sampling;
// anything else comes back `otherLayout`, for a general decoder to take.
//
//   RawJpegDecoder jpeg;
//   switch (jpeg.decode(data, size, *frame)) { ... }
//
// The frame must be of the JPEG's own size, or the result is `failed`. Data the decoder only
// warns about (stray bytes in the entropy data) still decodes, as the picture is whole. One
// thread at a time; never blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/media/PixelBuffer.h"
#include "platform/media/detail/YccToBgra.h"

namespace cw::detail {

class RawJpegDecoder {
 public:
  enum class Result { decoded, failed, otherLayout };

  explicit RawJpegDecoder(YccMethod method = YccMethod::automatic);
  ~RawJpegDecoder();
  RawJpegDecoder(const RawJpegDecoder&) = delete;
  RawJpegDecoder& operator=(const RawJpegDecoder&) = delete;

  Result decode(const std::uint8_t* data, std::size_t size, PixelBuffer& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw::detail
