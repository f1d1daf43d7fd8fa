#include "platform/media/detail/BgraToYuv420.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace cw::detail {

void BgraToYuv420::SwsDeleter::operator()(SwsContext* s) const { sws_freeContext(s); }

BgraToYuv420::BgraToYuv420() = default;
BgraToYuv420::~BgraToYuv420() = default;

bool BgraToYuv420::operator()(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[], int width,
                              int height) {
  if (!context_ || srcWidth_ != src.width() || srcHeight_ != src.height() || dstWidth_ != width ||
      dstHeight_ != height) {
    const bool sameSize = src.width() == width && src.height() == height;
    context_.reset(sws_getContext(src.width(), src.height(), AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                  sameSize ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!context_) return false;
    // Full-range BGRA in, BT.709 video range out, matching the tags on the track.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(context_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    srcWidth_ = src.width();
    srcHeight_ = src.height();
    dstWidth_ = width;
    dstHeight_ = height;
  }
  const std::uint8_t* in[1] = {src.row(0)};
  const int inStride[1] = {int(src.stride())};
  sws_scale(context_.get(), in, inStride, 0, src.height(), planes, strides);
  return true;
}

}  // namespace cw::detail
