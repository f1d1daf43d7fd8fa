#include "platform/media/filters/StretchScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <immintrin.h>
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

bool hasAvx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// Two thirds on both axes (1920 x 1080 into 1280 x 720): destination pair k takes source
// pixels 3k, 3k + 1 and 3k + 2, at 1/4 and 3/4 between centres, on every row and column alike.
// The general weights are then 64 and 192 of 256 for rows, 16 and 48 of 64 for columns, and
// (3 a + b + 2) / 4 gives their bytes exactly, with neither tables nor gathers.

// (3 near + far + 2) / 4 for every byte.
__attribute__((target("avx2"))) void blendRowsThreeToTwoAvx2(const std::uint8_t* near, const std::uint8_t* far,
                                                              std::size_t n, std::uint8_t* out) {
  const __m256i weights = _mm256_set1_epi16(0x0103);  // bytes 3, 1: near, far
  const __m256i two = _mm256_set1_epi16(2);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(near + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(far + i));
    // Unpacking and packing both work within each 128-bit lane, so the bytes keep their order.
    const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), weights), two);
    const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), weights), two);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2)));
  }
  for (; i < n; ++i) out[i] = static_cast<std::uint8_t>((3 * near[i] + far[i] + 2) >> 2);
}

// Source pixels `first` and `second` on, four each, in the two lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i twoLanesOfPixels(const std::uint8_t* row, int first,
                                                                               int second) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t(first) * 4));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t(second) * 4));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Each lane's first three pixels p0, p1, p2 to two destination pixels as 16-bit channels:
// (3 p0 + p1 + 2) / 4 and (p1 + 3 p2 + 2) / 4.
__attribute__((target("avx2"), always_inline)) inline __m256i blendThreeToTwo(__m256i pixels) {
  const __m256i pairUp = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 4, 8, 5, 9, 6, 10, 7, 11,  //
                                          0, 4, 1, 5, 2, 6, 3, 7, 4, 8, 5, 9, 6, 10, 7, 11);
  const __m256i weights = _mm256_setr_epi8(3, 1, 3, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 3, 1, 3,  //
                                           3, 1, 3, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 3, 1, 3);
  const __m256i sums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, pairUp), weights);
  return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(2)), 2);
}

// Eight destination pixels a step from twelve source pixels; returns how many were made. Reads
// one pixel beyond the twelve, so `row` holds a pixel more than the source.
__attribute__((target("avx2"))) int blendColumnsThreeToTwoAvx2(const std::uint8_t* row, int width, std::uint8_t* out) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const int s = x / 2 * 3;
    const __m256i first = blendThreeToTwo(twoLanesOfPixels(row, s, s + 3));       // destination 0, 1 | 2, 3
    const __m256i second = blendThreeToTwo(twoLanesOfPixels(row, s + 6, s + 9));  // destination 4, 5 | 6, 7
    // Packing interleaves the lanes' halves: 0 1, 4 5 | 2 3, 6 7; put them back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + std::size_t(x) * 4), packed);
  }
  return x;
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
  if (vectors && sourceWidth_ == width_ && sourceHeight_ == height_) {
    // Every weight is then 0: the general kernels would give each byte back as it was.
    for (int y = 0; y < height_; ++y) std::memcpy(to.mutableRow(y), from.row(y), values);
    return;
  }
#if defined(__x86_64__)
  if (vectors && hasAvx2() && sourceWidth_ * 2 == width_ * 3 && sourceHeight_ * 2 == height_ * 3) {
    for (int y = 0; y < height_; ++y) {
      const auto ky = std::size_t(y);
      const std::uint8_t* top = from.row(top_[ky]);
      const std::uint8_t* bottom = from.row(bottom_[ky]);
      // Even rows lie nearer their upper source row, odd rows nearer their lower one.
      if (y % 2 == 0) blendRowsThreeToTwoAvx2(top, bottom, values, blended);
      else blendRowsThreeToTwoAvx2(bottom, top, values, blended);
      std::uint8_t* out = to.mutableRow(y);
      const int done = blendColumnsThreeToTwoAvx2(blended, width_, out);
      blendColumnsPortable(blended, left_.data() + done, across_.data() + std::size_t(done) * 8, width_ - done,
                           out + std::size_t(done) * 4);
    }
    return;
  }
#endif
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
