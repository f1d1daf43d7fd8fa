#include "platform/media/detail/YccToBgra.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CW_YCC_X86 1
#endif

namespace cw::detail {

namespace {

// Sums are in 1/64 steps (luma 255 plus the largest chroma term still fits 16 bits); each
// chroma term is (c - 128) x 2^7 times a factor x 2^14, rounded to 2^15: exactly what one
// 16-bit fixed-point multiply does, so the plain loop and the vectors agree to the bit.
constexpr int kShift = 6;
constexpr std::int16_t kCrToR = 22970;   // 1.402
constexpr std::int16_t kCbToG = -5638;   // -0.344136
constexpr std::int16_t kCrToG = -11700;  // -0.714136
constexpr std::int16_t kCbToB = 29032;   // 1.772

inline int term(int c, int factor) { return ((c - 128) * 128 * factor + (1 << 14)) >> 15; }

inline std::uint8_t channel(int lumaSteps, int t) {
  return static_cast<std::uint8_t>(std::clamp((lumaSteps + t) >> kShift, 0, 255));
}

void plainRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int from, int width, int step,
              std::uint8_t* bgra) {
  for (int x = from; x < width; ++x) {
    const int luma = (y[x] << kShift) + (1 << (kShift - 1));
    const int u = cb[x / step], v = cr[x / step];
    std::uint8_t* px = bgra + 4 * x;
    px[0] = channel(luma, term(u, kCbToB));
    px[1] = channel(luma, term(u, kCbToG) + term(v, kCrToG));
    px[2] = channel(luma, term(v, kCrToR));
    px[3] = 255;
  }
}

#ifdef CW_YCC_X86

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// 16 chroma samples as 16-bit lanes, less 128, times 2^7.
__attribute__((target("avx2"))) inline __m256i centred(const std::uint8_t* c) {
  const __m256i wide = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
  return _mm256_sub_epi16(_mm256_slli_epi16(wide, 7), _mm256_set1_epi16(128 << 7));
}

// A chroma term for pixels 0-15 and 16-31 of a 32-pixel run, in order.
struct Terms {
  __m256i lo, hi;
};

// The three terms (R from Cr, G from both, B from Cb) of 16 chroma samples, in their lanes.
__attribute__((target("avx2"))) inline void termsOf(const std::uint8_t* cb, const std::uint8_t* cr, __m256i& r,
                                                    __m256i& g, __m256i& b) {
  const __m256i u = centred(cb), v = centred(cr);
  r = _mm256_mulhrs_epi16(v, _mm256_set1_epi16(kCrToR));
  g = _mm256_add_epi16(_mm256_mulhrs_epi16(u, _mm256_set1_epi16(kCbToG)),
                       _mm256_mulhrs_epi16(v, _mm256_set1_epi16(kCrToG)));
  b = _mm256_mulhrs_epi16(u, _mm256_set1_epi16(kCbToB));
}

// 16 samples' terms for 32 pixels: each lane doubled. Unpacking works within 128-bit halves, so
// the quarters are put in order 0, 2, 1, 3 first.
__attribute__((target("avx2"))) inline Terms doubled(__m256i t) {
  const __m256i q = _mm256_permute4x64_epi64(t, 0xD8);
  return {_mm256_unpacklo_epi16(q, q), _mm256_unpackhi_epi16(q, q)};
}

template <int kStep>
__attribute__((target("avx2"))) inline void chromaTerms(const std::uint8_t* cb, const std::uint8_t* cr, Terms& r,
                                                        Terms& g, Terms& b) {
  if constexpr (kStep == 1) {
    termsOf(cb, cr, r.lo, g.lo, b.lo);
    termsOf(cb + 16, cr + 16, r.hi, g.hi, b.hi);
  } else {
    __m256i tr, tg, tb;
    termsOf(cb, cr, tr, tg, tb);
    r = doubled(tr);
    g = doubled(tg);
    b = doubled(tb);
  }
}

// 16 luma samples in 1/64 steps, with the half that rounds the sums.
__attribute__((target("avx2"))) inline __m256i lumaSteps(__m128i samples, __m256i half) {
  return _mm256_add_epi16(_mm256_slli_epi16(_mm256_cvtepu8_epi16(samples), kShift), half);
}

// One channel's bytes from the luma (in steps, with the half added) and its terms: pixels 0-7,
// 16-23 | 8-15, 24-31, since the narrowing works within halves too.
__attribute__((target("avx2"))) inline __m256i channelBytes(__m256i y0, __m256i y1, const Terms& t) {
  return _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(y0, t.lo), kShift),
                             _mm256_srai_epi16(_mm256_add_epi16(y1, t.hi), kShift));
}

template <int kStep, bool kStream>
__attribute__((target("avx2"))) void avx2Row(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                             int width, std::uint8_t* bgra) {
  const __m256i half = _mm256_set1_epi16(1 << (kShift - 1));
  const __m256i opaque = _mm256_set1_epi8(-1);
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    Terms tr, tg, tb;
    chromaTerms<kStep>(cb + x / kStep, cr + x / kStep, tr, tg, tb);
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
    const __m256i y0 = lumaSteps(_mm256_castsi256_si128(luma), half);
    const __m256i y1 = lumaSteps(_mm256_extracti128_si256(luma, 1), half);
    const __m256i r = channelBytes(y0, y1, tr), g = channelBytes(y0, y1, tg), b = channelBytes(y0, y1, tb);
    const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
    const __m256i raLow = _mm256_unpacklo_epi8(r, opaque), raHigh = _mm256_unpackhi_epi8(r, opaque);
    // Pixels 0-3 | 8-11, 4-7 | 12-15, 16-19 | 24-27, 20-23 | 28-31.
    const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow), p1 = _mm256_unpackhi_epi16(bgLow, raLow);
    const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh), p3 = _mm256_unpackhi_epi16(bgHigh, raHigh);
    const __m256i out[4] = {_mm256_permute2x128_si256(p0, p1, 0x20), _mm256_permute2x128_si256(p0, p1, 0x31),
                            _mm256_permute2x128_si256(p2, p3, 0x20), _mm256_permute2x128_si256(p2, p3, 0x31)};
    auto* px = reinterpret_cast<__m256i*>(bgra + 4 * x);
    for (int k = 0; k < 4; ++k) {
      if constexpr (kStream) {
        _mm256_stream_si256(px + k, out[k]);
      } else {
        _mm256_storeu_si256(px + k, out[k]);
      }
    }
  }
  // libjpeg's SSE2 code runs next: with the vectors' upper halves left dirty, each of its
  // instructions would wait on them (the compiler leaves this out under a target attribute).
  _mm256_zeroupper();
  plainRow(y, cb, cr, x, width, kStep, bgra);
}

template <int kStep>
void avx2RowChoosingStores(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int width,
                           std::uint8_t* bgra) {
  if (width >= kStreamedRowWidth && (reinterpret_cast<std::uintptr_t>(bgra) & 31) == 0) {
    avx2Row<kStep, true>(y, cb, cr, width, bgra);
  } else {
    avx2Row<kStep, false>(y, cb, cr, width, bgra);
  }
}

#endif  // CW_YCC_X86

}  // namespace

void yccRowToBgra(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int width, int chromaStep,
                  std::uint8_t* bgra, YccMethod method) {
  const int step = chromaStep == 2 ? 2 : 1;
#ifdef CW_YCC_X86
  if (method == YccMethod::automatic && hasAvx2()) {
    if (step == 2) {
      avx2RowChoosingStores<2>(y, cb, cr, width, bgra);
    } else {
      avx2RowChoosingStores<1>(y, cb, cr, width, bgra);
    }
    return;
  }
#else
  (void)method;
#endif
  plainRow(y, cb, cr, 0, width, step, bgra);
}

}  // namespace cw::detail
