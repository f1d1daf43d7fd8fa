// BgraToYuv420: BGRA frames (full range) to planar 4:2:0 in BT.709 video range, the movie's
// picture format, through libswscale; a frame of another size is scaled to the output's. The
// converter is kept while the input size stays.
//
//   BgraToYuv420 convert;
//   convert(*frame, yuv->data, yuv->linesize, yuv->width, yuv->height);
//
// One thread at a time; never blocks.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/media/PixelBuffer.h"

struct SwsContext;

namespace cw::detail {

class BgraToYuv420 {
 public:
  BgraToYuv420();
  ~BgraToYuv420();
  BgraToYuv420(const BgraToYuv420&) = delete;
  BgraToYuv420& operator=(const BgraToYuv420&) = delete;

  // Fills the three planes (Y, U, V) of width x height. False when no converter can be made.
  bool operator()(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[], int width, int height);

 private:
  struct SwsDeleter {
    void operator()(SwsContext* s) const;
  };
  std::unique_ptr<SwsContext, SwsDeleter> context_;
  int srcWidth_ = 0, srcHeight_ = 0, dstWidth_ = 0, dstHeight_ = 0;
};

}  // namespace cw::detail
