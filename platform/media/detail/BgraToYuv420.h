// BgraToYuv420: BGRA frames (full range) to planar 4:2:0 in BT.709 video range, the movie's
// picture format. A frame of the output's size goes through a pass of our own where the CPU
// has AVX2 (each chroma sample the mean of its 2 x 2 pixels, about three times quicker than
// libswscale at 1080p: bench/movie_writer); other frames, and other CPUs, through libswscale,
// which also scales a frame of another size to the output's. The libswscale converter is kept
// while the input size stays.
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
  enum class Method { automatic, libswscale };
  explicit BgraToYuv420(Method method = Method::automatic);
  ~BgraToYuv420();
  BgraToYuv420(const BgraToYuv420&) = delete;
  BgraToYuv420& operator=(const BgraToYuv420&) = delete;

  // Fills the three planes (Y, U, V) of width x height. False when no converter can be made.
  bool operator()(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[], int width, int height);

  // Whether frames of the output's size take our own pass here.
  [[nodiscard]] bool usesOwnPass() const { return ownPass_; }

 private:
  struct SwsDeleter {
    void operator()(SwsContext* s) const;
  };
  std::unique_ptr<SwsContext, SwsDeleter> context_;
  int srcWidth_ = 0, srcHeight_ = 0, dstWidth_ = 0, dstHeight_ = 0;
  bool ownPass_ = false;
};

// Our pass on any CPU, one pixel at a time, with the same integer arithmetic as the AVX2 one
// (so both give the same bytes). Exposed for tests; `src` has the planes' size.
void bgraToYuv420Plain(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[]);
// The AVX2 pass; false (nothing written) when the CPU lacks AVX2.
bool bgraToYuv420Avx2(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[]);

}  // namespace cw::detail
