// FrameConverter: turns one camera frame (YUYV, NV12 or MJPEG, as V4L2 delivers it) into a BGRA
// pixel buffer of the same size: libswscale for YUYV and NV12, libjpeg-turbo's TurboJPEG for
// MJPEG, decoded straight to BGRA (one thread: the capture thread is the one core it may use).
// TurboJPEG decodes a 1080p webcam frame in about half FFmpeg's time (bench/capture_conversion).
//
//   FrameConverter convert(CameraPixelFormat::yuyv, 1920, 1080);
//   if (convert.convert(data, bytesUsed, bytesPerLine, *pool.take())) ...
//
// One thread at a time; not blocking beyond the conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/media/CameraFormat.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

class FrameConverter {
 public:
  FrameConverter(CameraPixelFormat format, int width, int height);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // `bytesPerLine` is the stride of the first plane (0: packed rows); NV12's chroma plane
  // follows the luma plane at the same stride. `out` must have the converter's size. False when
  // the data is too short, cannot be decoded, or decodes to another size.
  bool convert(const std::uint8_t* data, std::size_t size, std::size_t bytesPerLine, PixelBuffer& out);

  [[nodiscard]] CameraPixelFormat format() const;
  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
