#include "platform/media/FrameConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

namespace cw {

namespace {

// Same-size conversions never scale; point sampling keeps swscale on its quickest paths.
constexpr int kScaleFlags = SWS_POINT;

// One same-size swscale conversion, made again when the source layout changes.
struct Scaler {
  SwsContext* sws = nullptr;
  AVPixelFormat source = AV_PIX_FMT_NONE;

  ~Scaler() { sws_freeContext(sws); }

  bool ensure(int width, int height, AVPixelFormat from, AVPixelFormat to) {
    if (sws && source == from) return true;
    sws_freeContext(sws);
    // JPEG's full-range layouts are named as plain ones with the range said separately.
    bool fullRange = true;
    AVPixelFormat plain = from;
    switch (from) {
      case AV_PIX_FMT_YUVJ420P: plain = AV_PIX_FMT_YUV420P; break;
      case AV_PIX_FMT_YUVJ422P: plain = AV_PIX_FMT_YUV422P; break;
      case AV_PIX_FMT_YUVJ444P: plain = AV_PIX_FMT_YUV444P; break;
      case AV_PIX_FMT_YUVJ440P: plain = AV_PIX_FMT_YUV440P; break;
      default: fullRange = false; break;
    }
    sws = sws_getContext(width, height, plain, width, height, to, kScaleFlags, nullptr, nullptr, nullptr);
    if (sws && fullRange) {
      const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
      sws_setColorspaceDetails(sws, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    source = sws ? from : AV_PIX_FMT_NONE;
    return sws != nullptr;
  }

  bool run(const std::uint8_t* const planes[4], const int strides[4], std::uint8_t* const dst[4], const int dstStrides[4],
           int height) {
    return sws_scale(sws, planes, strides, 0, height, dst, dstStrides) == height;
  }
};

// Three planes of 8-bit samples between the two stages of a packed conversion.
struct Planar {
  std::vector<std::uint8_t> bytes;
  std::uint8_t* planes[4] = {};
  int strides[4] = {};

  void shape(int width, int height, int chromaWidth, int chromaHeight) {
    const std::size_t luma = std::size_t(width) * height, chroma = std::size_t(chromaWidth) * chromaHeight;
    bytes.resize(luma + 2 * chroma);
    planes[0] = bytes.data();
    planes[1] = bytes.data() + luma;
    planes[2] = bytes.data() + luma + chroma;
    strides[0] = width;
    strides[1] = strides[2] = chromaWidth;
  }
};

}  // namespace

struct FrameConverter::Impl {
  CameraPixelFormat format;
  int width;
  int height;
  // Packed and semi-planar layouts go to planar first: swscale's direct path from them to BGRA
  // is several times slower than its planar-to-BGRA path plus the unpacking.
  Scaler unpack;
  Planar planar;
  Scaler toBgra;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  std::vector<std::uint8_t> padded;  // MJPEG data with the decoder's padding after it

  ~Impl() {
    av_frame_free(&decoded);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
  }

  bool planarToBgra(AVPixelFormat from, const std::uint8_t* const planes[4], const int strides[4], PixelBuffer& out) {
    if (!toBgra.ensure(width, height, from, AV_PIX_FMT_BGRA)) return false;
    std::uint8_t* dst[4] = {out.mutableRow(0), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(out.stride()), 0, 0, 0};
    return toBgra.run(planes, strides, dst, dstStride, height);
  }

  // Unpacks into `planar` (of the given chroma layout), then converts that to BGRA.
  bool viaPlanar(AVPixelFormat from, AVPixelFormat planarFormat, int chromaWidth, int chromaHeight,
                 const std::uint8_t* const planes[4], const int strides[4], PixelBuffer& out) {
    if (!unpack.ensure(width, height, from, planarFormat)) return false;
    planar.shape(width, height, chromaWidth, chromaHeight);
    if (!unpack.run(planes, strides, planar.planes, planar.strides, height)) return false;
    return planarToBgra(planarFormat, planar.planes, planar.strides, out);
  }

  bool openDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) return false;
    decoder = avcodec_alloc_context3(codec);
    packet = av_packet_alloc();
    decoded = av_frame_alloc();
    if (!decoder || !packet || !decoded) return false;
    decoder->thread_count = 1;
    return avcodec_open2(decoder, codec, nullptr) == 0;
  }

  bool decode(const std::uint8_t* data, std::size_t size, PixelBuffer& out) {
    if (!decoder && !openDecoder()) return false;
    padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(padded.data(), data, size);
    std::memset(padded.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = padded.data();
    packet->size = static_cast<int>(size);
    if (avcodec_send_packet(decoder, packet) != 0) return false;
    if (avcodec_receive_frame(decoder, decoded) != 0) return false;
    bool ok = decoded->width == width && decoded->height == height;
    if (ok) {
      const std::uint8_t* planes[4] = {decoded->data[0], decoded->data[1], decoded->data[2], decoded->data[3]};
      const int strides[4] = {decoded->linesize[0], decoded->linesize[1], decoded->linesize[2], decoded->linesize[3]};
      ok = planarToBgra(static_cast<AVPixelFormat>(decoded->format), planes, strides, out);
    }
    av_frame_unref(decoded);
    return ok;
  }
};

FrameConverter::FrameConverter(CameraPixelFormat format, int width, int height) : impl_(std::make_unique<Impl>()) {
  impl_->format = format;
  impl_->width = width;
  impl_->height = height;
}

FrameConverter::~FrameConverter() = default;

CameraPixelFormat FrameConverter::format() const { return impl_->format; }
int FrameConverter::width() const { return impl_->width; }
int FrameConverter::height() const { return impl_->height; }

bool FrameConverter::convert(const std::uint8_t* data, std::size_t size, std::size_t bytesPerLine, PixelBuffer& out) {
  Impl& m = *impl_;
  if (!data || size == 0 || out.width() != m.width || out.height() != m.height || m.width < 2 || m.height < 2)
    return false;
  const auto w = static_cast<std::size_t>(m.width), h = static_cast<std::size_t>(m.height);
  switch (m.format) {
    case CameraPixelFormat::bgra: {
      const std::size_t stride = bytesPerLine ? bytesPerLine : w * 4;
      if (stride < w * 4 || size < stride * (h - 1) + w * 4) return false;
      for (std::size_t y = 0; y < h; ++y) std::memcpy(out.mutableRow(static_cast<int>(y)), data + y * stride, w * 4);
      return true;
    }
    case CameraPixelFormat::yuyv: {
      const std::size_t stride = bytesPerLine ? bytesPerLine : w * 2;
      if (stride < w * 2 || size < stride * (h - 1) + w * 2) return false;
      const std::uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
      const int strides[4] = {static_cast<int>(stride), 0, 0, 0};
      return m.viaPlanar(AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV422P, (m.width + 1) / 2, m.height, planes, strides, out);
    }
    case CameraPixelFormat::nv12: {
      const std::size_t stride = bytesPerLine ? bytesPerLine : w;
      const std::size_t chromaRows = (h + 1) / 2;
      if (stride < w || size < stride * h + stride * (chromaRows - 1) + w) return false;
      const std::uint8_t* planes[4] = {data, data + stride * h, nullptr, nullptr};
      const int strides[4] = {static_cast<int>(stride), static_cast<int>(stride), 0, 0};
      return m.viaPlanar(AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, (m.width + 1) / 2, (m.height + 1) / 2, planes, strides,
                         out);
    }
    case CameraPixelFormat::mjpeg: return m.decode(data, size, out);
  }
  return false;
}

}  // namespace cw
