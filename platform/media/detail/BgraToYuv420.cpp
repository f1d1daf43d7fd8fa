#include "platform/media/detail/BgraToYuv420.h"

#include <immintrin.h>

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

namespace cw::detail {

namespace {

// BT.709 from full-range R'G'B' to video range: Y in Q15 scaled by 219/255, Cb and Cr by
// 224/255. Chroma is taken from the sum of four pixels, hence two more bits of shift.
constexpr int kYR = 5983, kYG = 20127, kYB = 2032;      // 0.2126, 0.7152, 0.0722
constexpr int kUR = -3298, kUG = -11094, kUB = 14392;   // -0.114572, -0.385428, 0.5
constexpr int kVR = 14392, kVG = -13073, kVB = -1320;   // 0.5, -0.454153, -0.045847
constexpr int kLumaShift = 15, kChromaShift = 17;
constexpr int kLumaBias = (16 << kLumaShift) + (1 << (kLumaShift - 1));
constexpr int kChromaBias = (128 << kChromaShift) + (1 << (kChromaShift - 1));

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

std::uint8_t luma(const std::uint8_t* p) { return clampByte((kYB * p[0] + kYG * p[1] + kYR * p[2] + kLumaBias) >> kLumaShift); }

// Rows [y0, y1) of luma and, for the chroma rows they start, chroma, from column x0 on. A
// missing right column or bottom row repeats the last one.
void plainPart(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[], int x0, int y0, int y1) {
  const int w = src.width(), h = src.height();
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = src.row(y);
    std::uint8_t* out = planes[0] + std::ptrdiff_t(y) * strides[0];
    for (int x = x0; x < w; ++x) out[x] = luma(row + 4 * x);
  }
  for (int y = y0 + (y0 & 1); y < y1; y += 2) {
    const std::uint8_t* r0 = src.row(y);
    const std::uint8_t* r1 = src.row(std::min(y + 1, h - 1));
    std::uint8_t* u = planes[1] + std::ptrdiff_t(y / 2) * strides[1];
    std::uint8_t* v = planes[2] + std::ptrdiff_t(y / 2) * strides[2];
    for (int x = x0 & ~1; x < w; x += 2) {
      const int x1 = std::min(x + 1, w - 1);
      int s[3];
      for (int c = 0; c < 3; ++c) s[c] = r0[4 * x + c] + r0[4 * x1 + c] + r1[4 * x + c] + r1[4 * x1 + c];
      u[x / 2] = clampByte((kUB * s[0] + kUG * s[1] + kUR * s[2] + kChromaBias) >> kChromaShift);
      v[x / 2] = clampByte((kVB * s[0] + kVG * s[1] + kVR * s[2] + kChromaBias) >> kChromaShift);
    }
  }
}

// Luma of 8 pixels as 8 int32, in order.
__attribute__((target("avx2"))) inline __m256i luma8(const std::uint8_t* p, __m256i coef, __m256i bias,
                                                     __m256i order) {
  const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i lo = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(px)), coef);
  const __m256i hi = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(px, 1)), coef);
  // Lanes: [Y0 Y1 Y4 Y5 | Y2 Y3 Y6 Y7].
  const __m256i y = _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(lo, hi), bias), kLumaShift);
  return _mm256_permutevar8x32_epi32(y, order);
}

// Per channel sums of the pixel pairs of 8 pixels in two rows: [B G R A] of pairs 0, 1 |
// pairs 2, 3, as 16-bit.
__attribute__((target("avx2"))) inline __m256i pairSums(const std::uint8_t* r0, const std::uint8_t* r1,
                                                        __m256i gather, __m256i ones) {
  const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0)), gather);
  const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1)), gather);
  return _mm256_add_epi16(_mm256_maddubs_epi16(a, ones), _mm256_maddubs_epi16(b, ones));
}

// Chroma of 8 pixels in two rows (4 samples, each of a 2 x 2 block) as [U0..U3 V0..V3] int32.
__attribute__((target("avx2"))) inline __m256i chroma4(const std::uint8_t* r0, const std::uint8_t* r1, __m256i gather,
                                                       __m256i ones, __m256i coefU, __m256i coefV, __m256i bias,
                                                       __m256i order) {
  const __m256i s = pairSums(r0, r1, gather, ones);
  // Lanes: [U0 U1 V0 V1 | U2 U3 V2 V3].
  const __m256i uv = _mm256_hadd_epi32(_mm256_madd_epi16(s, coefU), _mm256_madd_epi16(s, coefV));
  return _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_add_epi32(uv, bias), kChromaShift), order);
}

__attribute__((target("avx2"))) void avx2Pass(const PixelBuffer& src, std::uint8_t* const planes[],
                                              const int strides[]) {
  const int w = src.width(), h = src.height();
  const int wide = w & ~15;  // columns in blocks of 16
  const int rows = h & ~1;   // rows in pairs
  const __m256i coefY = _mm256_setr_epi16(kYB, kYG, kYR, 0, kYB, kYG, kYR, 0, kYB, kYG, kYR, 0, kYB, kYG, kYR, 0);
  const __m256i coefU = _mm256_setr_epi16(kUB, kUG, kUR, 0, kUB, kUG, kUR, 0, kUB, kUG, kUR, 0, kUB, kUG, kUR, 0);
  const __m256i coefV = _mm256_setr_epi16(kVB, kVG, kVR, 0, kVB, kVG, kVR, 0, kVB, kVG, kVR, 0, kVB, kVG, kVR, 0);
  const __m256i lumaBias = _mm256_set1_epi32(kLumaBias);
  const __m256i chromaBias = _mm256_set1_epi32(kChromaBias);
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  const __m256i gather = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,  //
                                          0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i ones = _mm256_set1_epi8(1);
  for (int y = 0; y < rows; y += 2) {
    const std::uint8_t* r0 = src.row(y);
    const std::uint8_t* r1 = src.row(y + 1);
    std::uint8_t* y0 = planes[0] + std::ptrdiff_t(y) * strides[0];
    std::uint8_t* y1 = y0 + strides[0];
    std::uint8_t* u = planes[1] + std::ptrdiff_t(y / 2) * strides[1];
    std::uint8_t* v = planes[2] + std::ptrdiff_t(y / 2) * strides[2];
    for (int x = 0; x < wide; x += 16) {
      for (int r = 0; r < 2; ++r) {
        const std::uint8_t* p = (r ? r1 : r0) + 4 * x;
        const __m256i a = luma8(p, coefY, lumaBias, order);
        const __m256i b = luma8(p + 32, coefY, lumaBias, order);
        // [a0..3 b0..3 | a4..7 b4..7] -> in order, then to bytes.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>((r ? y1 : y0) + x), bytes);
      }
      const __m256i c0 = chroma4(r0 + 4 * x, r1 + 4 * x, gather, ones, coefU, coefV, chromaBias, order);
      const __m256i c1 = chroma4(r0 + 4 * x + 32, r1 + 4 * x + 32, gather, ones, coefU, coefV, chromaBias, order);
      // [U0..3 U4..7 | V0..3 V4..7] as 16-bit, then bytes.
      const __m256i words = _mm256_packus_epi32(c0, c1);
      const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), bytes);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(bytes, 8));
    }
  }
  if (wide < w)  // the right-hand columns of the paired rows
    plainPart(src, planes, strides, wide, 0, rows);
  if (rows < h) plainPart(src, planes, strides, 0, rows, h);
}

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace

void bgraToYuv420Plain(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[]) {
  plainPart(src, planes, strides, 0, 0, src.height());
}

bool bgraToYuv420Avx2(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[]) {
  if (!hasAvx2()) return false;
  avx2Pass(src, planes, strides);
  return true;
}

void BgraToYuv420::SwsDeleter::operator()(SwsContext* s) const { sws_freeContext(s); }

BgraToYuv420::BgraToYuv420(Method method) : ownPass_(method == Method::automatic && hasAvx2()) {}
BgraToYuv420::~BgraToYuv420() = default;

bool BgraToYuv420::operator()(const PixelBuffer& src, std::uint8_t* const planes[], const int strides[], int width,
                              int height) {
  const bool sameSize = src.width() == width && src.height() == height;
  if (ownPass_ && sameSize) {
    avx2Pass(src, planes, strides);
    return true;
  }
  if (!context_ || srcWidth_ != src.width() || srcHeight_ != src.height() || dstWidth_ != width ||
      dstHeight_ != height) {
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
