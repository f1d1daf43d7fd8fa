// The vector helpers the filter kernels share: tags, packing, blur taps, the colour affine.
// Included once per instruction set by each kernel file's foreach_target.h pass, hence the
// toggle instead of #pragma once.
#if defined(CW_FILTERS_DETAIL_FILTER_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CW_FILTERS_DETAIL_FILTER_VECTORS_INL_H_
#undef CW_FILTERS_DETAIL_FILTER_VECTORS_INL_H_
#else
#define CW_FILTERS_DETAIL_FILTER_VECTORS_INL_H_
#endif

#include <hwy/highway.h>

#include <cstring>

#include "platform/media/detail/StreamedStores.h"
#include "platform/media/filters/FilterKernels.h"

// Lambdas in the loops are inlined like the helpers (HWY_INLINE) are.
#ifndef HWY_ATTR_INLINE_LAMBDA
#define HWY_ATTR_INLINE_LAMBDA __attribute__((always_inline))
#endif

// The radii of the slider range unrolled (sigma up to 2: r up to 6), the rest in a loop.
#ifndef CW_BLUR_RADII
#define CW_BLUR_RADII(CASE) CASE(1) CASE(2) CASE(3) CASE(4) CASE(5) CASE(6)
#endif

HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
// At most kRowLanes lanes, so every row length is a whole number of vectors.
using DF = hn::CappedTag<float, kRowLanes>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VU = hn::Vec<DU>;

inline std::size_t roundUpToRow(std::size_t n) { return (n + kRowLanes - 1) / kRowLanes * kRowLanes; }

// The most taps a side a blur has: the radius of the widest blur.
constexpr int kMaxTaps = 24;

// ---------------------------------------------------------------- floating point

// One channel, clamped to 0-255 and rounded half up, as the low byte of each lane.
HWY_INLINE VU PackChannel(VF x) {
  const DF df;
  const DU du;
  const DI di;
  // The comparison sends NaN to 0 alike on every instruction set; Min then sees no NaN.
  x = hn::Min(hn::IfThenElseZero(hn::Gt(x, hn::Zero(df)), x), hn::Set(df, 255.0f));
  // Non-negative, so truncation is the floor.
  return hn::BitCast(du, hn::ConvertTo(di, hn::Add(x, hn::Set(df, 0.5f))));
}

HWY_INLINE VU PackPixels(VF r, VF g, VF b) {
  const DU du;
  return hn::Or(hn::Or(PackChannel(b), hn::ShiftLeft<8>(PackChannel(g))),
                hn::Or(hn::ShiftLeft<16>(PackChannel(r)), hn::Set(du, 0xFF000000u)));
}

// Calls convert(px, i) for each `n` pixels of a `width`-pixel row up to roundUpToRow(width);
// the rest through a copy padded with the last pixel, so no read passes the row.
template <typename Convert>
HWY_INLINE void LoadRow(const std::uint8_t* HWY_RESTRICT bgra, int width, std::size_t n, const Convert& convert) {
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  // Unrolled: the count and branch of a loop this short are a good part of its work.
#pragma GCC unroll 2
  for (; i + n <= w; i += n) convert(bgra + 4 * i, i);
  const std::size_t padded = roundUpToRow(w);
  if (i == padded) return;
  alignas(64) std::uint32_t tail[2 * kRowLanes];
  const std::size_t left = w - i;
  std::memcpy(tail, bgra + 4 * i, 4 * left);
  std::uint32_t last = 0;
  std::memcpy(&last, bgra + 4 * (w - 1), 4);
  for (std::size_t k = left; k < padded - i; ++k) tail[k] = last;
  for (std::size_t k = 0; i + k < padded; k += n) convert(reinterpret_cast<const std::uint8_t*>(tail + k), i + k);
}

// Stores pixels(i) for each vector of a `width`-pixel row; the last, partial one through a copy.
template <typename Pixels>
HWY_INLINE void StoreRow(int width, std::uint8_t* HWY_RESTRICT bgra, const Pixels& pixels) {
  const DU du;
  const std::size_t N = hn::Lanes(du);
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  for (; i + N <= w; i += N) hn::StoreU(pixels(i), du, reinterpret_cast<std::uint32_t*>(bgra + 4 * i));
  if (i == w) return;
  alignas(64) std::uint32_t tail[kRowLanes];
  hn::StoreU(pixels(i), du, tail);
  std::memcpy(bgra + 4 * i, tail, 4 * (w - i));
}

// R > 0: that many taps each side, unrolled; 0: `r` of them, in a loop. The same operations in
// the same order either way. Row pointers and weights are copied to locals first: a vector
// store may alias anything, and would make the compiler load them again for every vector.
template <int R>
struct Taps {
  static constexpr int kMax = R > 0 ? R : kMaxTaps;
  int r;  // R when R > 0
  VF w[kMax + 1];
  HWY_INLINE Taps(const float* weights, int radius) : r(R > 0 ? R : radius) {
    const DF df;
    for (int k = 0; k <= r; ++k) w[k] = hn::Set(df, weights[k]);
  }
};

// The row blur of one plane at i, mixed with its centre row.
template <int R>
HWY_INLINE VF BlurMixAt(const Taps<R>& t, const float* HWY_RESTRICT in, const float* HWY_RESTRICT centre, VF kept,
                    std::size_t i) {
  const DF df;
  const int r = R > 0 ? R : t.r;
  VF acc = hn::Mul(t.w[0], hn::LoadU(df, in + i));
#pragma GCC unroll 8
  for (int k = 1; k <= r; ++k) {
    const VF pair = hn::Add(hn::LoadU(df, in + i - k), hn::LoadU(df, in + i + k));
    acc = hn::Add(acc, hn::Mul(t.w[k], pair));
  }
  return hn::Add(acc, hn::Mul(kept, hn::LoadU(df, centre + i)));
}

// A colour affine held in vectors: (r, g, b) = matrix x (r, g, b) + offset.
struct AffineV {
  VF m[9];
  VF o[3];
  HWY_INLINE AffineV(const float* matrix, const float* offset) {
    const DF df;
    for (int i = 0; i < 9; ++i) m[i] = hn::Set(df, matrix[i]);
    for (int i = 0; i < 3; ++i) o[i] = hn::Set(df, offset[i]);
  }
  HWY_INLINE void apply(VF& r, VF& g, VF& b) const {
    const auto row = [&](int k) HWY_ATTR_INLINE_LAMBDA {
      return hn::Add(hn::Add(hn::Add(hn::Mul(m[3 * k], r), hn::Mul(m[3 * k + 1], g)), hn::Mul(m[3 * k + 2], b)), o[k]);
    };
    const VF nr = row(0);
    const VF ng = row(1);
    const VF nb = row(2);
    r = nr;
    g = ng;
    b = nb;
  }
};

// ---------------------------------------------------------------- fixed point

using D16 = hn::CappedTag<std::int16_t, kRowLanes>;
using V16 = hn::Vec<D16>;
using D8 = hn::Rebind<std::uint8_t, D16>;

// kStream: past the caches (px 16-byte aligned), for frames larger than a core's cache: the
// row is not read in first, and the frame it belongs to does not push out the rows being made.
template <bool kStream>
HWY_INLINE void StorePixelsFixed(V16 r, V16 g, V16 b, std::uint8_t* HWY_RESTRICT px) {
  const D16 d;
  // Times 2^(15 - kFixedShift) in Q15 is (v + 2^(kFixedShift - 1)) >> kFixedShift: units rounded
  // half up in one operation, which cannot overflow; the saturating narrowing clamps to 0-255.
  const V16 toUnits = hn::Set(d, std::int16_t(1 << (15 - kFixedShift)));
  r = hn::MulFixedPoint15(r, toUnits);
  g = hn::MulFixedPoint15(g, toUnits);
  b = hn::MulFixedPoint15(b, toUnits);
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  static_assert(hn::MaxLanes(D16()) == 16);
  // Two channels a narrowing, each 128-bit half on its own; the two interleaving steps leave
  // pixels 0-3 and 8-11 in one vector, 4-7 and 12-15 in the other.
  const __m256i br = _mm256_packus_epi16(b.raw, r.raw);
  const __m256i ga = _mm256_packus_epi16(g.raw, _mm256_set1_epi16(0xFF));
  const __m256i bgra0 = _mm256_unpacklo_epi16(_mm256_unpacklo_epi8(br, ga), _mm256_unpackhi_epi8(br, ga));
  const __m256i bgra1 = _mm256_unpackhi_epi16(_mm256_unpacklo_epi8(br, ga), _mm256_unpackhi_epi8(br, ga));
  auto* out = reinterpret_cast<__m128i*>(px);
  const auto store = [out](int k, __m128i v) HWY_ATTR_INLINE_LAMBDA {
    if constexpr (kStream) {
      _mm_stream_si128(out + k, v);
    } else {
      _mm_storeu_si128(out + k, v);
    }
  };
  store(0, _mm256_castsi256_si128(bgra0));
  store(1, _mm256_castsi256_si128(bgra1));
  store(2, _mm256_extracti128_si256(bgra0, 1));
  store(3, _mm256_extracti128_si256(bgra1, 1));
#else
  const D8 d8;
  hn::StoreInterleaved4(hn::DemoteTo(d8, b), hn::DemoteTo(d8, g), hn::DemoteTo(d8, r), hn::Set(d8, 0xFF), d8, px);
#endif
}

// pixels(i, r, g, b) for each vector of a `width`-pixel row; the last, partial one through a copy.
// Rows of detail::kStreamedRowWidth pixels and more are stored past the caches (StreamedStores.h).
template <bool kStream, typename Pixels>
HWY_INLINE void StoreRowFixedT(int width, std::uint8_t* HWY_RESTRICT bgra, const Pixels& pixels) {
  const D16 d;
  const std::size_t N = hn::Lanes(d);
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  V16 r, g, b;
  // Unrolled: the count and branch of a loop this short are a good part of its work.
#pragma GCC unroll 2
  for (; i + N <= w; i += N) {
    pixels(i, r, g, b);
    StorePixelsFixed<kStream>(r, g, b, bgra + 4 * i);
  }
  if (i == w) return;
  alignas(64) std::uint8_t tail[4 * kRowLanes];
  pixels(i, r, g, b);
  StorePixelsFixed<false>(r, g, b, tail);
  std::memcpy(bgra + 4 * i, tail, 4 * (w - i));
}

template <typename Pixels>
HWY_INLINE void StoreRowFixed(int width, std::uint8_t* HWY_RESTRICT bgra, const Pixels& pixels) {
  if (width >= cw::detail::kStreamedRowWidth && (reinterpret_cast<std::uintptr_t>(bgra) & 15) == 0) {
    StoreRowFixedT<true>(width, bgra, pixels);
  } else {
    StoreRowFixedT<false>(width, bgra, pixels);
  }
}

template <int R>
struct TapsFixed {
  static constexpr int kMax = R > 0 ? R : kMaxTaps;
  int r;
  V16 w[kMax + 1];
  HWY_INLINE TapsFixed(const std::int16_t* weights, int radius) : r(R > 0 ? R : radius) {
    const D16 d;
    for (int k = 0; k <= r; ++k) w[k] = hn::Set(d, weights[k]);
  }
};

template <int R>
HWY_INLINE V16 BlurFixedAt(const TapsFixed<R>& t, const std::int16_t* HWY_RESTRICT in, std::size_t i) {
  const D16 d;
  const int r = R > 0 ? R : t.r;
  V16 acc = hn::MulFixedPoint15(t.w[0], hn::LoadU(d, in + i));
#pragma GCC unroll 8
  for (int k = 1; k <= r; ++k) {
    const V16 pair = hn::SaturatedAdd(hn::LoadU(d, in + i - k), hn::LoadU(d, in + i + k));
    acc = hn::SaturatedAdd(acc, hn::MulFixedPoint15(t.w[k], pair));
  }
  return acc;
}

// The column blur of radius R whose newest row a kernel is making: 2R older rows of each plane
// from memory, the newest as the vector just made, the operations verticalBlurFixed does in its
// order, so the result is the same bits.
template <int R>
struct ColumnTailFixed {
  V16 w[R + 1];
  // The R plane's rows and result; those of plane c at c x stride.
  struct Plane {
    const std::int16_t* rows[2 * R];
    std::int16_t* out;
  };
  Plane first{};
  std::ptrdiff_t stride = 0;
  // Null: a kernel without a tail, which calls finish() never.
  HWY_INLINE explicit ColumnTailFixed(const FixedColumnTail* tail) {
    if (!tail) return;
    const D16 d;
    for (int k = 0; k <= R; ++k) w[k] = hn::Set(d, tail->w[k]);
    for (int k = 0; k < 2 * R; ++k) first.rows[k] = tail->rows[k];
    first.out = tail->out;
    stride = tail->planeStride;
  }
  // Plane c's pointers, for a loop's locals, so that its stores do not make them reload.
  [[nodiscard]] HWY_INLINE Plane plane(int c) const {
    Plane p;
    for (int k = 0; k < 2 * R; ++k) p.rows[k] = first.rows[k] + c * stride;
    p.out = first.out + c * stride;
    return p;
  }
  // At `at` of p's rows: the element i of plane c at i + c x stride of the first plane's.
  HWY_INLINE void finish(const Plane& p, V16 newest, std::size_t at) const {
    const D16 d;
    V16 acc = hn::MulFixedPoint15(w[0], hn::LoadU(d, p.rows[R] + at));
#pragma GCC unroll 8
    for (int k = 1; k <= R; ++k) {
      const V16 far = k == R ? newest : hn::LoadU(d, p.rows[R + k] + at);
      acc = hn::SaturatedAdd(acc, hn::MulFixedPoint15(w[k], hn::SaturatedAdd(hn::LoadU(d, p.rows[R - k] + at), far)));
    }
    hn::StoreU(acc, d, p.out + at);
  }
};

struct AffineFixedV {
  V16 m[9];
  V16 o[3];
  HWY_INLINE explicit AffineFixedV(const FixedAffine& a) {
    const D16 d;
    for (int i = 0; i < 9; ++i) m[i] = hn::Set(d, a.matrix[i]);
    for (int i = 0; i < 3; ++i) o[i] = hn::Set(d, a.offset[i]);
  }
  // On values already shifted left by the affine's shift (which fits: 255 units times
  // 2^(kFixedShift + 2) is below 2^15), so the matrix's products come out in plain units.
  HWY_INLINE void applyPreshifted(V16& r, V16& g, V16& b) const {
    const auto row = [&](int k) HWY_ATTR_INLINE_LAMBDA {
      const V16 sum = hn::SaturatedAdd(hn::SaturatedAdd(hn::MulFixedPoint15(m[3 * k], r), hn::MulFixedPoint15(m[3 * k + 1], g)),
                                       hn::MulFixedPoint15(m[3 * k + 2], b));
      return hn::SaturatedAdd(sum, o[k]);
    };
    const V16 nr = row(0);
    const V16 ng = row(1);
    const V16 nb = row(2);
    r = nr;
    g = ng;
    b = nb;
  }
};

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#endif  // include toggle
