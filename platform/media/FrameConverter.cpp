#include "platform/media/FrameConverter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/media/detail/RawJpegDecoder.h"

namespace cw {

namespace {

constexpr int kJpegFlags = TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT;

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
  // Full-size MJPEG frames in a camera's layouts; TurboJPEG takes the rest, and reductions.
  detail::RawJpegDecoder raw;
  tjhandle jpeg = nullptr;

  ~Impl() {
    if (jpeg) tjDestroy(jpeg);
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

  // To opaque BGRA at `out`'s size, which is the full size or one of TurboJPEG's reductions of
  // it: full-size frames in a camera's layouts through our own colour step, the rest straight
  // to BGRA by TurboJPEG, chroma upsampled with its colour conversion.
  bool decode(const std::uint8_t* data, std::size_t size, PixelBuffer& out) {
    if (!hasEndMarker(data, size)) return false;
    if (out.width() == width && out.height() == height) {
      using Result = detail::RawJpegDecoder::Result;
      const Result result = raw.decode(data, size, out);
      if (result != Result::otherLayout) return result == Result::decoded;
    }
    if (!jpeg && !(jpeg = tjInitDecompress())) return false;
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    // Webcams often send frames with stray bytes the decoder only warns about; the picture is whole.
    const auto succeeded = [&](int result) { return result == 0 || tjGetErrorCode(jpeg) == TJERR_WARNING; };
    if (!succeeded(tjDecompressHeader3(jpeg, data, size, &w, &h, &subsampling, &colorspace))) return false;
    if (w != width || h != height) return false;
    return succeeded(tjDecompress2(jpeg, data, size, out.mutableRow(0), out.width(), static_cast<int>(out.stride()),
                                   out.height(), TJPF_BGRA, kJpegFlags));
  }

  // A frame cut short on the bus decodes with its lower part grey: refuse it instead. Some
  // cameras pad the frame with zeros after the end-of-image marker.
  static bool hasEndMarker(const std::uint8_t* data, std::size_t size) {
    std::size_t end = size;
    while (end > 2 && data[end - 1] == 0) --end;
    return end >= 4 && data[end - 2] == 0xFF && data[end - 1] == 0xD9;
  }
};

namespace {

// The reductions of FrameConverter::kReductions this TurboJPEG offers, as its factors.
const std::vector<tjscalingfactor>& reductionFactors() {
  static const std::vector<tjscalingfactor> factors = [] {
    std::vector<tjscalingfactor> out;
    int count = 0;
    const tjscalingfactor* all = tjGetScalingFactors(&count);
    for (int denominator : FrameConverter::kReductions)
      for (int i = 0; all && i < count; ++i)
        if (all[i].num == 1 && all[i].denom == denominator) out.push_back(all[i]);
    return out;
  }();
  return factors;
}

FrameSize reducedSize(int width, int height, const tjscalingfactor& f) {
  return {TJSCALED(width, f), TJSCALED(height, f)};
}

}  // namespace

FrameSize FrameConverter::outputSize(FrameSizeLimit limit) const {
  const FrameSize full{impl_->width, impl_->height};
  if (impl_->format != CameraPixelFormat::mjpeg || limit.isNone()) return full;
  FrameSize best = full;
  for (const auto& f : reductionFactors()) {
    const FrameSize reduced = reducedSize(full.width, full.height, f);
    if (reduced.width < limit.width || reduced.height < limit.height) break;
    best = reduced;
  }
  return best;
}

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
  if (!data || size == 0 || m.width < 2 || m.height < 2) return false;
  const bool fullSize = out.width() == m.width && out.height() == m.height;
  if (!fullSize) {
    const FrameSize asked{out.width(), out.height()};
    const auto& factors = reductionFactors();
    if (m.format != CameraPixelFormat::mjpeg ||
        std::none_of(factors.begin(), factors.end(),
                     [&](const tjscalingfactor& f) { return reducedSize(m.width, m.height, f) == asked; }))
      return false;
  }
  out.setFullSize(fullSize ? 0 : m.width, fullSize ? 0 : m.height);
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
