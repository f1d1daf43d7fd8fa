// libFuzzer target for a camera's MJPEG frames: any bytes as a frame of a 64x48 camera, decoded
// at full size (our colour step, or TurboJPEG for other layouts) and at half size. A frame that
// decodes is opaque everywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/media/FrameConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static cw::FrameConverter convert(cw::CameraPixelFormat::mjpeg, 64, 48);
  static const auto full = cw::PixelBuffer::make(64, 48);
  static const auto half = cw::PixelBuffer::make(32, 24);
  for (const auto& out : {full, half}) {
    if (!convert.convert(data, size, 0, *out)) continue;
    for (int y = 0; y < out->height(); ++y)
      for (int x = 0; x < out->width(); ++x)
        if (out->row(y)[4 * x + 3] != 255) std::abort();
  }
  return 0;
}
