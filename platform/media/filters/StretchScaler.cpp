#include "platform/media/filters/StretchScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace cw::filters {

namespace {

constexpr int kRowWeightOne = 256;   // rows: 8-bit weights
constexpr int kColumnWeightOne = 64;  // columns: 6-bit, so a pair's products fit a signed 16 bits

// The source position of destination index i: between the outermost pixel centres.
double sourcePosition(int i, int sourceSize, int destinationSize) {
  const double at = (i + 0.5) * double(sourceSize) / double(destinationSize) - 0.5;
  return std::clamp(at, 0.0, double(sourceSize - 1));
}

void blendRowsPortable(const std::uint8_t* top, const std::uint8_t* bottom, std::uint16_t wb, std::size_t n,
                       std::uint8_t* out) {
  const unsigned wt = kRowWeightOne - wb;
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((top[i] * wt + bottom[i] * wb + 128) >> 8);
}

void blendColumnsPortable(const std::uint8_t* row, const std::int32_t* left, const std::uint8_t* weights, int width,
                          std::uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* a = row + std::size_t(left[x]) * 4;
    const std::uint8_t* w = weights + std::size_t(x) * 8;
    for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((a[c] * w[2 * c] + a[c + 4] * w[2 * c + 1] + 32) >> 6);
    out += 4;
  }
}

#if defined(__x86_64__)
// SSE2 is part of every x86-64 processor.
void blendRowsSse2(const std::uint8_t* top, const std::uint8_t* bottom, std::uint16_t wb, std::size_t n,
                   std::uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wTop = _mm_set1_epi16(static_cast<short>(kRowWeightOne - wb));
  const __m128i wBottom = _mm_set1_epi16(static_cast<short>(wb));
  const __m128i half = _mm_set1_epi16(128);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
    // 255 x 256 + 128 stays below 65536: the sums fit unsigned 16 bits.
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wTop),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wBottom));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wTop),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wBottom));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  blendRowsPortable(top + i, bottom + i, wb, n - i, out + i);
}

// Two destination pixels a step: each takes its pixel pair as 8 bytes, the channels are
// paired up (B0 B1 G0 G1 ...) and multiplied with their weights and added in one instruction.
__attribute__((target("ssse3"))) void blendColumnsSsse3(const std::uint8_t* row, const std::int32_t* left,
                                                         const std::uint8_t* weights, int width, std::uint8_t* out) {
  const __m128i pairUp = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m128i half = _mm_set1_epi16(32);
  int x = 0;
  for (; x + 2 <= width; x += 2) {
    const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + std::size_t(left[x]) * 4));
    const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + std::size_t(left[x + 1]) * 4));
    const __m128i pairs = _mm_shuffle_epi8(_mm_unpacklo_epi64(p0, p1), pairUp);
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + std::size_t(x) * 8));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(pairs, w), half), 6);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + std::size_t(x) * 4), _mm_packus_epi16(sum, sum));
  }
  blendColumnsPortable(row, left + x, weights + std::size_t(x) * 8, width - x, out + std::size_t(x) * 4);
}

bool hasSsse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}
#endif

}  // namespace

void StretchScaler::prepare(const PixelBuffer& from, const PixelBuffer& to) {
  const int sw = from.width(), sh = from.height(), dw = to.width(), dh = to.height();
  if (sw == sourceWidth_ && sh == sourceHeight_ && dw == width_ && dh == height_) return;
  top_.resize(std::size_t(dh));
  bottom_.resize(std::size_t(dh));
  downWeight_.resize(std::size_t(dh));
  for (int y = 0; y < dh; ++y) {
    const double at = sourcePosition(y, sh, dh);
    int upper = static_cast<int>(std::floor(at));
    int weight = static_cast<int>(std::lround((at - upper) * kRowWeightOne));
    if (weight == kRowWeightOne) ++upper, weight = 0;
    upper = std::min(upper, sh - 1);
    top_[std::size_t(y)] = upper;
    bottom_[std::size_t(y)] = std::min(upper + 1, sh - 1);
    downWeight_[std::size_t(y)] = static_cast<std::uint16_t>(weight);
  }
  // Columns read a pixel and the next one, so the left pixel stops one short of the edge (a
  // one-pixel-wide source repeats its pixel).
  left_.resize(std::size_t(dw));
  across_.resize(std::size_t(dw) * 8);
  for (int x = 0; x < dw; ++x) {
    const double at = sourcePosition(x, sw, dw);
    int lower = static_cast<int>(std::floor(at));
    int weight = static_cast<int>(std::lround((at - lower) * kColumnWeightOne));
    if (lower > sw - 2) {
      lower = std::max(sw - 2, 0);
      weight = sw > 1 ? kColumnWeightOne : 0;
    }
    left_[std::size_t(x)] = lower;
    for (int c = 0; c < 4; ++c) {
      across_[std::size_t(x) * 8 + 2 * c] = static_cast<std::uint8_t>(kColumnWeightOne - weight);
      across_[std::size_t(x) * 8 + 2 * c + 1] = static_cast<std::uint8_t>(weight);
    }
  }
  // One pixel more than the source, so the last pair of a one-pixel-wide source reads its own copy.
  blended_.assign((std::size_t(sw) + 1) * 4, 0);
  sourceWidth_ = sw, sourceHeight_ = sh, width_ = dw, height_ = dh;
}

void StretchScaler::run(const PixelBuffer& from, PixelBuffer& to, bool vectors) {
  prepare(from, to);
  const std::size_t values = std::size_t(sourceWidth_) * 4;
  std::uint8_t* blended = blended_.data();
  for (int y = 0; y < height_; ++y) {
    const auto ky = std::size_t(y);
    const std::uint8_t* top = from.row(top_[ky]);
    const std::uint8_t* bottom = from.row(bottom_[ky]);
#if defined(__x86_64__)
    if (vectors) {
      blendRowsSse2(top, bottom, downWeight_[ky], values, blended);
      if (sourceWidth_ == 1) std::memcpy(blended + 4, blended, 4);
      if (hasSsse3()) {
        blendColumnsSsse3(blended, left_.data(), across_.data(), width_, to.mutableRow(y));
        continue;
      }
      blendColumnsPortable(blended, left_.data(), across_.data(), width_, to.mutableRow(y));
      continue;
    }
#endif
    (void)vectors;
    blendRowsPortable(top, bottom, downWeight_[ky], values, blended);
    if (sourceWidth_ == 1) std::memcpy(blended + 4, blended, 4);
    blendColumnsPortable(blended, left_.data(), across_.data(), width_, to.mutableRow(y));
  }
}

void StretchScaler::scale(const PixelBuffer& from, PixelBuffer& to) { run(from, to, true); }
void StretchScaler::scalePortable(const PixelBuffer& from, PixelBuffer& to) { run(from, to, false); }

}  // namespace cw::filters
