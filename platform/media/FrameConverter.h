// FrameConverter: turns one camera frame (YUYV, NV12 or MJPEG, as V4L2 delivers it) into a BGRA
// pixel buffer of the same size: libswscale for YUYV and NV12, libjpeg-turbo for MJPEG (one
// thread: the capture thread is the one core it may use). A full-size frame in a camera's layout
// goes through libjpeg's YCbCr samples and our own colour step (detail::RawJpegDecoder), other
// layouts straight to BGRA through TurboJPEG; either is well under FFmpeg's time for a 1080p
// webcam frame (bench/capture_conversion).
// A consumer that needs less than the full picture gets MJPEG decoded reduced by TurboJPEG's
// own scaling (1/2, 1/4 or 1/8, done inside the inverse DCT, so far cheaper than a full decode).
//
//   FrameConverter convert(CameraPixelFormat::mjpeg, 1920, 1080);
//   FrameSize size = convert.outputSize({900, 300});            // 960 x 540
//   if (convert.convert(data, bytesUsed, bytesPerLine, *pool.take())) ...   // a buffer of `size`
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
  // The reductions a reduced decode may use (1/2, 1/4, 1/8), as TurboJPEG offers them.
  static constexpr int kReductions[] = {2, 4, 8};

  FrameConverter(CameraPixelFormat format, int width, int height);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // The size convert() makes for a consumer that needs `limit` at most. MJPEG: the largest
  // reduction of kReductions whose picture still covers the limit on both axes (the aspect
  // kept), the full size when none does or the limit is none. Other layouts always stay full
  // size: their conversion is cheap beside a JPEG decode.
  [[nodiscard]] FrameSize outputSize(FrameSizeLimit limit) const;
  // `bytesPerLine` is the stride of the first plane (0: packed rows); NV12's chroma plane
  // follows the luma plane at the same stride. `out` must have the converter's size, or for
  // MJPEG a size outputSize() gives; a reduced picture carries the converter's size as its
  // full size. False when the data is too short, cannot be decoded, or decodes to another size.
  bool convert(const std::uint8_t* data, std::size_t size, std::size_t bytesPerLine, PixelBuffer& out);

  [[nodiscard]] CameraPixelFormat format() const;
  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
