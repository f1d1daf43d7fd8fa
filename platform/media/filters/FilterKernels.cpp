// Compiled once per instruction set: foreach_target.h includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/media/filters/FilterKernels.cpp"
#include <hwy/foreach_target.h>  // before highway.h

#include <hwy/highway.h>

#include <cstring>

#include "platform/media/filters/FilterKernels.h"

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

// Lambdas in the loops are inlined like the helpers (HWY_INLINE) are.
#define HWY_ATTR_INLINE_LAMBDA __attribute__((always_inline))

// The most taps a side a blur has: the radius of the widest blur.
constexpr int kMaxTaps = 24;
// The identity matrix, then a zero offset: the affine of a blur without colour step.
constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// ---------------------------------------------------------------- unpacking and packing

void UnpackRow(const std::uint8_t* HWY_RESTRICT bgra, int width, float* const* planes) {
  const DF df;
  const DU du;
  const DI di;
  const std::size_t N = hn::Lanes(df);
  float* HWY_RESTRICT r = planes[0];
  float* HWY_RESTRICT g = planes[1];
  float* HWY_RESTRICT b = planes[2];
  const auto low = hn::Set(du, 0xFFu);
  const auto convert = [&](const std::uint8_t* px, std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    const auto v = hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(px));
    hn::StoreU(hn::ConvertTo(df, hn::BitCast(di, hn::And(v, low))), df, b + i);
    hn::StoreU(hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRight<8>(v), low))), df, g + i);
    hn::StoreU(hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRight<16>(v), low))), df, r + i);
  };
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  for (; i + N <= w; i += N) convert(bgra + 4 * i, i);
  const std::size_t padded = roundUpToRow(w);
  if (i == padded) return;
  // The rest through a copy, padded with the last pixel, so no read passes the row.
  alignas(64) std::uint32_t tail[2 * kRowLanes];
  const std::size_t left = w - i;
  std::memcpy(tail, bgra + 4 * i, 4 * left);
  std::uint32_t last = 0;
  std::memcpy(&last, bgra + 4 * (w - 1), 4);
  for (std::size_t k = left; k < padded - i; ++k) tail[k] = last;
  for (std::size_t k = 0; i + k < padded; k += N) convert(reinterpret_cast<const std::uint8_t*>(tail + k), i + k);
}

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

template <bool kScaled>
void PackRowT(const float* const* planes, const float* HWY_RESTRICT factor, int width, std::uint8_t* bgra) {
  const DF df;
  StoreRow(width, bgra, [&](std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    VF r = hn::LoadU(df, planes[0] + i);
    VF g = hn::LoadU(df, planes[1] + i);
    VF b = hn::LoadU(df, planes[2] + i);
    if constexpr (kScaled) {
      const VF f = hn::LoadU(df, factor + i);
      r = hn::Mul(r, f);
      g = hn::Mul(g, f);
      b = hn::Mul(b, f);
    }
    return PackPixels(r, g, b);
  });
}

void PackRow(const float* const* planes, const float* factor, int width, std::uint8_t* bgra) {
  if (factor) {
    PackRowT<true>(planes, factor, width, bgra);
  } else {
    PackRowT<false>(planes, factor, width, bgra);
  }
}

// ---------------------------------------------------------------- blurs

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

template <int R>
void VerticalBlurT(const float* const* rows, const float* weights, int radius, float* HWY_RESTRICT out,
                   std::size_t n) {
  const DF df;
  const std::size_t N = hn::Lanes(df);
  const Taps<R> t(weights, radius);
  const int r = R > 0 ? R : t.r;
  const float* p[2 * Taps<R>::kMax + 1];
  for (int k = 0; k <= 2 * r; ++k) p[k] = rows[k];
  for (std::size_t i = 0; i < n; i += N) {
    VF acc = hn::Mul(t.w[0], hn::LoadU(df, p[r] + i));
#pragma GCC unroll 8
    for (int k = 1; k <= r; ++k) {
      const VF pair = hn::Add(hn::LoadU(df, p[r - k] + i), hn::LoadU(df, p[r + k] + i));
      acc = hn::Add(acc, hn::Mul(t.w[k], pair));
    }
    hn::StoreU(acc, df, out + i);
  }
}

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

template <int R, bool kAffine>
void HorizontalBlurMixT(const float* const* in, const float* weights, int radius, const float* const* centre,
                        float keep, const float* matrix, const float* offset, float* const* out, std::size_t n) {
  const DF df;
  const std::size_t N = hn::Lanes(df);
  const Taps<R> t(weights, radius);
  const VF kept = hn::Set(df, keep);
  const AffineV affine(kAffine ? matrix : kIdentity, kAffine ? offset : kIdentity + 9);
  const float* HWY_RESTRICT inR = in[0];
  const float* HWY_RESTRICT inG = in[1];
  const float* HWY_RESTRICT inB = in[2];
  const float* HWY_RESTRICT cR = centre[0];
  const float* HWY_RESTRICT cG = centre[1];
  const float* HWY_RESTRICT cB = centre[2];
  float* HWY_RESTRICT outR = out[0];
  float* HWY_RESTRICT outG = out[1];
  float* HWY_RESTRICT outB = out[2];
  for (std::size_t i = 0; i < n; i += N) {
    VF vr = BlurMixAt(t, inR, cR, kept, i);
    VF vg = BlurMixAt(t, inG, cG, kept, i);
    VF vb = BlurMixAt(t, inB, cB, kept, i);
    if constexpr (kAffine) affine.apply(vr, vg, vb);
    hn::StoreU(vr, df, outR + i);
    hn::StoreU(vg, df, outG + i);
    hn::StoreU(vb, df, outB + i);
  }
}

template <int R, bool kScaled>
void HorizontalBlurMixPackT(const float* const* in, const float* weights, int radius, const float* const* centre,
                            float keep, const float* factor, int width, std::uint8_t* bgra) {
  const DF df;
  const Taps<R> t(weights, radius);
  const VF kept = hn::Set(df, keep);
  const float* HWY_RESTRICT inR = in[0];
  const float* HWY_RESTRICT inG = in[1];
  const float* HWY_RESTRICT inB = in[2];
  const float* HWY_RESTRICT cR = centre[0];
  const float* HWY_RESTRICT cG = centre[1];
  const float* HWY_RESTRICT cB = centre[2];
  const float* HWY_RESTRICT f = factor;
  StoreRow(width, bgra, [&](std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    VF vr = BlurMixAt(t, inR, cR, kept, i);
    VF vg = BlurMixAt(t, inG, cG, kept, i);
    VF vb = BlurMixAt(t, inB, cB, kept, i);
    if constexpr (kScaled) {
      const VF s = hn::LoadU(df, f + i);
      vr = hn::Mul(vr, s);
      vg = hn::Mul(vg, s);
      vb = hn::Mul(vb, s);
    }
    return PackPixels(vr, vg, vb);
  });
}

// The radii of the slider range unrolled (sigma up to 2: r up to 6), the rest in a loop.
#define CW_BLUR_RADII(CASE) CASE(1) CASE(2) CASE(3) CASE(4) CASE(5) CASE(6)

void VerticalBlur(const float* const* rows, const float* w, int r, float* out, std::size_t n) {
  switch (r) {
#define CW_CASE(R) \
  case R: return VerticalBlurT<R>(rows, w, r, out, n);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return VerticalBlurT<0>(rows, w, r, out, n);
  }
}

template <bool kAffine>
void HorizontalBlurMixR(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                        const float* m, const float* o, float* const* out, std::size_t n) {
  switch (r) {
#define CW_CASE(R) \
  case R: return HorizontalBlurMixT<R, kAffine>(in, w, r, centre, keep, m, o, out, n);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return HorizontalBlurMixT<0, kAffine>(in, w, r, centre, keep, m, o, out, n);
  }
}

void HorizontalBlurMix(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                       const float* matrix, const float* offset, float* const* out, std::size_t n) {
  if (matrix) {
    HorizontalBlurMixR<true>(in, w, r, centre, keep, matrix, offset, out, n);
  } else {
    HorizontalBlurMixR<false>(in, w, r, centre, keep, matrix, offset, out, n);
  }
}

template <bool kScaled>
void HorizontalBlurMixPackR(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                            const float* factor, int width, std::uint8_t* bgra) {
  switch (r) {
#define CW_CASE(R) \
  case R: return HorizontalBlurMixPackT<R, kScaled>(in, w, r, centre, keep, factor, width, bgra);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return HorizontalBlurMixPackT<0, kScaled>(in, w, r, centre, keep, factor, width, bgra);
  }
}

void HorizontalBlurMixPack(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                           const float* factor, int width, std::uint8_t* bgra) {
  if (factor) {
    HorizontalBlurMixPackR<true>(in, w, r, centre, keep, factor, width, bgra);
  } else {
    HorizontalBlurMixPackR<false>(in, w, r, centre, keep, factor, width, bgra);
  }
}

#undef CW_BLUR_RADII

// ---------------------------------------------------------------- per pixel

void ColorAffineRows(float* const* planes, const float* matrix, const float* offset, std::size_t n) {
  const DF df;
  const std::size_t N = hn::Lanes(df);
  const AffineV affine(matrix, offset);
  float* HWY_RESTRICT pr = planes[0];
  float* HWY_RESTRICT pg = planes[1];
  float* HWY_RESTRICT pb = planes[2];
  for (std::size_t i = 0; i < n; i += N) {
    VF r = hn::LoadU(df, pr + i);
    VF g = hn::LoadU(df, pg + i);
    VF b = hn::LoadU(df, pb + i);
    affine.apply(r, g, b);
    hn::StoreU(r, df, pr + i);
    hn::StoreU(g, df, pg + i);
    hn::StoreU(b, df, pb + i);
  }
}

void VignetteRow(const float* HWY_RESTRICT dx2, float dy2, float invHalfDiagonal, float amount,
                 float* HWY_RESTRICT factor, std::size_t n) {
  const DF df;
  const std::size_t N = hn::Lanes(df);
  const VF vy = hn::Set(df, dy2);
  const VF scale = hn::Set(df, invHalfDiagonal);
  const VF e0 = hn::Set(df, 0.25f);
  const VF span = hn::Set(df, 0.75f);
  const VF zero = hn::Zero(df);
  const VF one = hn::Set(df, 1.0f);
  const VF two = hn::Set(df, 2.0f);
  const VF three = hn::Set(df, 3.0f);
  const VF v = hn::Set(df, amount);
  for (std::size_t i = 0; i < n; i += N) {
    const VF d = hn::Mul(hn::Sqrt(hn::Add(hn::LoadU(df, dx2 + i), vy)), scale);
    const VF q = hn::Min(hn::Max(hn::Div(hn::Sub(d, e0), span), zero), one);
    const VF s = hn::Mul(hn::Mul(q, q), hn::Sub(three, hn::Mul(two, q)));
    hn::StoreU(hn::Sub(one, hn::Mul(v, s)), df, factor + i);
  }
}

// ---------------------------------------------------------------- fixed point

using D16 = hn::CappedTag<std::int16_t, kRowLanes>;
using V16 = hn::Vec<D16>;
using D8 = hn::Rebind<std::uint8_t, D16>;

// x times a scaled Q15 factor: the product's rounding is the only one.
HWY_INLINE V16 MulScaled(V16 x, V16 q, int shift) { return hn::ShiftLeftSame(hn::MulFixedPoint15(x, q), shift); }

void UnpackRowFixed(const std::uint8_t* HWY_RESTRICT bgra, int width, std::int16_t* const* planes) {
  const D16 d;
  const D8 d8;
  const std::size_t N = hn::Lanes(d);
  std::int16_t* HWY_RESTRICT r = planes[0];
  std::int16_t* HWY_RESTRICT g = planes[1];
  std::int16_t* HWY_RESTRICT b = planes[2];
  const auto convert = [&](const std::uint8_t* px, std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    hn::Vec<D8> vb, vg, vr, va;
    hn::LoadInterleaved4(d8, px, vb, vg, vr, va);
    hn::StoreU(hn::ShiftLeft<kFixedShift>(hn::BitCast(d, hn::PromoteTo(hn::RebindToUnsigned<D16>(), vb))), d, b + i);
    hn::StoreU(hn::ShiftLeft<kFixedShift>(hn::BitCast(d, hn::PromoteTo(hn::RebindToUnsigned<D16>(), vg))), d, g + i);
    hn::StoreU(hn::ShiftLeft<kFixedShift>(hn::BitCast(d, hn::PromoteTo(hn::RebindToUnsigned<D16>(), vr))), d, r + i);
  };
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  for (; i + N <= w; i += N) convert(bgra + 4 * i, i);
  const std::size_t padded = roundUpToRow(w);
  if (i == padded) return;
  alignas(64) std::uint32_t tail[2 * kRowLanes];
  const std::size_t left = w - i;
  std::memcpy(tail, bgra + 4 * i, 4 * left);
  std::uint32_t last = 0;
  std::memcpy(&last, bgra + 4 * (w - 1), 4);
  for (std::size_t k = left; k < padded - i; ++k) tail[k] = last;
  for (std::size_t k = 0; i + k < padded; k += N) convert(reinterpret_cast<const std::uint8_t*>(tail + k), i + k);
}

HWY_INLINE void StorePixelsFixed(V16 r, V16 g, V16 b, std::uint8_t* HWY_RESTRICT px) {
  const D16 d;
  const D8 d8;
  const V16 half = hn::Set(d, std::int16_t(1 << (kFixedShift - 1)));
  // Rounded half up, then clamped to 0-255 by the saturating narrowing.
  const auto narrow = [&](V16 v) HWY_ATTR_INLINE_LAMBDA {
    return hn::DemoteTo(d8, hn::ShiftRight<kFixedShift>(hn::SaturatedAdd(v, half)));
  };
  hn::StoreInterleaved4(narrow(b), narrow(g), narrow(r), hn::Set(d8, 0xFF), d8, px);
}

// pixels(i, r, g, b) for each vector of a `width`-pixel row; the last, partial one through a copy.
template <typename Pixels>
HWY_INLINE void StoreRowFixed(int width, std::uint8_t* HWY_RESTRICT bgra, const Pixels& pixels) {
  const D16 d;
  const std::size_t N = hn::Lanes(d);
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  V16 r, g, b;
  for (; i + N <= w; i += N) {
    pixels(i, r, g, b);
    StorePixelsFixed(r, g, b, bgra + 4 * i);
  }
  if (i == w) return;
  alignas(64) std::uint8_t tail[4 * kRowLanes];
  pixels(i, r, g, b);
  StorePixelsFixed(r, g, b, tail);
  std::memcpy(bgra + 4 * i, tail, 4 * (w - i));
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
void VerticalBlurFixedT(const std::int16_t* const* rows, const std::int16_t* weights, int radius,
                        std::int16_t* HWY_RESTRICT out, std::size_t n) {
  const D16 d;
  const std::size_t N = hn::Lanes(d);
  const TapsFixed<R> t(weights, radius);
  const int r = R > 0 ? R : t.r;
  const std::int16_t* p[2 * TapsFixed<R>::kMax + 1];
  for (int k = 0; k <= 2 * r; ++k) p[k] = rows[k];
  for (std::size_t i = 0; i < n; i += N) {
    V16 acc = hn::MulFixedPoint15(t.w[0], hn::LoadU(d, p[r] + i));
#pragma GCC unroll 8
    for (int k = 1; k <= r; ++k) {
      const V16 pair = hn::SaturatedAdd(hn::LoadU(d, p[r - k] + i), hn::LoadU(d, p[r + k] + i));
      acc = hn::SaturatedAdd(acc, hn::MulFixedPoint15(t.w[k], pair));
    }
    hn::StoreU(acc, d, out + i);
  }
}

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

struct AffineFixedV {
  V16 m[9];
  V16 o[3];
  int shift;
  HWY_INLINE explicit AffineFixedV(const FixedAffine& a) : shift(a.shift) {
    const D16 d;
    for (int i = 0; i < 9; ++i) m[i] = hn::Set(d, a.matrix[i]);
    for (int i = 0; i < 3; ++i) o[i] = hn::Set(d, a.offset[i]);
  }
  HWY_INLINE void apply(V16& r, V16& g, V16& b) const {
    const auto row = [&](int k) HWY_ATTR_INLINE_LAMBDA {
      const V16 sum = hn::SaturatedAdd(hn::SaturatedAdd(hn::MulFixedPoint15(m[3 * k], r), hn::MulFixedPoint15(m[3 * k + 1], g)),
                                       hn::MulFixedPoint15(m[3 * k + 2], b));
      return hn::SaturatedAdd(hn::ShiftLeftSame(sum, shift), o[k]);
    };
    const V16 nr = row(0);
    const V16 ng = row(1);
    const V16 nb = row(2);
    r = nr;
    g = ng;
    b = nb;
  }
};

template <int R, bool kAffine>
void HorizontalBlurMixFixedT(const std::int16_t* const* in, const std::int16_t* weights, int radius,
                             const std::int16_t* const* centre, std::int16_t keep, const FixedAffine* affine,
                             std::int16_t* const* out, std::size_t n) {
  const D16 d;
  const std::size_t N = hn::Lanes(d);
  const TapsFixed<R> t(weights, radius);
  const V16 kept = hn::Set(d, keep);
  const AffineFixedV a(kAffine ? *affine : FixedAffine{});
  // Pointers in locals: a vector store may alias the arrays they come from.
  const std::int16_t* HWY_RESTRICT inR = in[0];
  const std::int16_t* HWY_RESTRICT inG = in[1];
  const std::int16_t* HWY_RESTRICT inB = in[2];
  const std::int16_t* HWY_RESTRICT cR = centre[0];
  const std::int16_t* HWY_RESTRICT cG = centre[1];
  const std::int16_t* HWY_RESTRICT cB = centre[2];
  std::int16_t* HWY_RESTRICT outR = out[0];
  std::int16_t* HWY_RESTRICT outG = out[1];
  std::int16_t* HWY_RESTRICT outB = out[2];
  const auto mix = [&](const std::int16_t* HWY_RESTRICT p, const std::int16_t* HWY_RESTRICT c,
                       std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    return hn::SaturatedAdd(BlurFixedAt(t, p, i), hn::MulFixedPoint15(kept, hn::LoadU(d, c + i)));
  };
  for (std::size_t i = 0; i < n; i += N) {
    V16 vr = mix(inR, cR, i);
    V16 vg = mix(inG, cG, i);
    V16 vb = mix(inB, cB, i);
    if constexpr (kAffine) a.apply(vr, vg, vb);
    hn::StoreU(vr, d, outR + i);
    hn::StoreU(vg, d, outG + i);
    hn::StoreU(vb, d, outB + i);
  }
}

// c + amount (c - blur(c)), times the factor when there is one, packed. The scaled amount's
// product is added 2^kShift times, so its rounding is not multiplied.
template <int R, int kShift, bool kScaled>
void UnsharpPackFixedT(const std::int16_t* const* in, const std::int16_t* weights, int radius,
                       const std::int16_t* const* centre, std::int16_t amount, const std::int16_t* HWY_RESTRICT factor,
                       int width, std::uint8_t* bgra) {
  const D16 d;
  const TapsFixed<R> t(weights, radius);
  const V16 a = hn::Set(d, amount);
  const std::int16_t* HWY_RESTRICT inR = in[0];
  const std::int16_t* HWY_RESTRICT inG = in[1];
  const std::int16_t* HWY_RESTRICT inB = in[2];
  const std::int16_t* HWY_RESTRICT cR = centre[0];
  const std::int16_t* HWY_RESTRICT cG = centre[1];
  const std::int16_t* HWY_RESTRICT cB = centre[2];
  const auto sharpen = [&](const std::int16_t* HWY_RESTRICT p, const std::int16_t* HWY_RESTRICT c,
                           std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    const V16 x = hn::LoadU(d, c + i);
    const V16 detail = hn::MulFixedPoint15(hn::SaturatedSub(x, BlurFixedAt(t, p, i)), a);
    V16 y = hn::SaturatedAdd(x, detail);
    if constexpr (kShift == 1) y = hn::SaturatedAdd(y, detail);
    return y;
  };
  StoreRowFixed(width, bgra, [&](std::size_t i, V16& r, V16& g, V16& b) HWY_ATTR_INLINE_LAMBDA {
    r = sharpen(inR, cR, i);
    g = sharpen(inG, cG, i);
    b = sharpen(inB, cB, i);
    if constexpr (kScaled) {
      const V16 f = hn::LoadU(d, factor + i);
      r = hn::MulFixedPoint15(r, f);
      g = hn::MulFixedPoint15(g, f);
      b = hn::MulFixedPoint15(b, f);
    }
  });
}

#define CW_BLUR_RADII(CASE) CASE(1) CASE(2) CASE(3) CASE(4) CASE(5) CASE(6)

void VerticalBlurFixed(const std::int16_t* const* rows, const std::int16_t* w, int r, std::int16_t* out,
                       std::size_t n) {
  switch (r) {
#define CW_CASE(R) \
  case R: return VerticalBlurFixedT<R>(rows, w, r, out, n);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return VerticalBlurFixedT<0>(rows, w, r, out, n);
  }
}

template <bool kAffine>
void HorizontalBlurMixFixedR(const std::int16_t* const* in, const std::int16_t* w, int r,
                             const std::int16_t* const* centre, std::int16_t keep, const FixedAffine* affine,
                             std::int16_t* const* out, std::size_t n) {
  switch (r) {
#define CW_CASE(R) \
  case R: return HorizontalBlurMixFixedT<R, kAffine>(in, w, r, centre, keep, affine, out, n);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return HorizontalBlurMixFixedT<0, kAffine>(in, w, r, centre, keep, affine, out, n);
  }
}

void HorizontalBlurMixFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                            const std::int16_t* const* centre, std::int16_t keep, const FixedAffine* affine,
                            std::int16_t* const* out, std::size_t n) {
  if (affine) {
    HorizontalBlurMixFixedR<true>(in, w, r, centre, keep, affine, out, n);
  } else {
    HorizontalBlurMixFixedR<false>(in, w, r, centre, keep, affine, out, n);
  }
}

template <int kShift, bool kScaled>
void UnsharpPackFixedR(const std::int16_t* const* in, const std::int16_t* w, int r, const std::int16_t* const* centre,
                       std::int16_t amount, const std::int16_t* factor, int width, std::uint8_t* bgra) {
  switch (r) {
#define CW_CASE(R) \
  case R: return UnsharpPackFixedT<R, kShift, kScaled>(in, w, r, centre, amount, factor, width, bgra);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return UnsharpPackFixedT<0, kShift, kScaled>(in, w, r, centre, amount, factor, width, bgra);
  }
}

void UnsharpPackFixed(const std::int16_t* const* in, const std::int16_t* w, int r, const std::int16_t* const* centre,
                      std::int16_t amount, int shift, const std::int16_t* factor, int width, std::uint8_t* bgra) {
  if (shift == 0) {
    if (factor) return UnsharpPackFixedR<0, true>(in, w, r, centre, amount, factor, width, bgra);
    return UnsharpPackFixedR<0, false>(in, w, r, centre, amount, factor, width, bgra);
  }
  if (factor) return UnsharpPackFixedR<1, true>(in, w, r, centre, amount, factor, width, bgra);
  return UnsharpPackFixedR<1, false>(in, w, r, centre, amount, factor, width, bgra);
}

#undef CW_BLUR_RADII

void ColorAffineFixed(std::int16_t* const* planes, const FixedAffine& affine, std::size_t n) {
  const D16 d;
  const std::size_t N = hn::Lanes(d);
  const AffineFixedV a(affine);
  for (std::size_t i = 0; i < n; i += N) {
    V16 r = hn::LoadU(d, planes[0] + i);
    V16 g = hn::LoadU(d, planes[1] + i);
    V16 b = hn::LoadU(d, planes[2] + i);
    a.apply(r, g, b);
    hn::StoreU(r, d, planes[0] + i);
    hn::StoreU(g, d, planes[1] + i);
    hn::StoreU(b, d, planes[2] + i);
  }
}

// VignetteRow's factors in Q15.
void VignetteRowFixed(const float* HWY_RESTRICT dx2, float dy2, float invHalfDiagonal, float amount,
                      std::int16_t* HWY_RESTRICT factor, std::size_t n) {
  const DF df;
  const hn::Rebind<std::int16_t, DF> d16;
  const std::size_t N = hn::Lanes(df);
  const VF vy = hn::Set(df, dy2);
  const VF scale = hn::Set(df, invHalfDiagonal);
  const VF e0 = hn::Set(df, 0.25f);
  const VF invSpan = hn::Set(df, 1.0f / 0.75f);
  const VF zero = hn::Zero(df);
  const VF one = hn::Set(df, 1.0f);
  const VF two = hn::Set(df, 2.0f);
  const VF three = hn::Set(df, 3.0f);
  const VF v = hn::Set(df, amount);
  const VF q15 = hn::Set(df, 32767.0f);
  for (std::size_t i = 0; i < n; i += N) {
    const VF d = hn::Mul(hn::Sqrt(hn::Add(hn::LoadU(df, dx2 + i), vy)), scale);
    const VF q = hn::Min(hn::Max(hn::Mul(hn::Sub(d, e0), invSpan), zero), one);
    const VF s = hn::Mul(hn::Mul(q, q), hn::Sub(three, hn::Mul(two, q)));
    const VF f = hn::Max(hn::Sub(one, hn::Mul(v, s)), zero);
    hn::StoreU(hn::DemoteTo(d16, hn::NearestInt(hn::Mul(f, q15))), d16, factor + i);
  }
}

void PackRowFixed(const std::int16_t* const* planes, const std::int16_t* factor, int width, std::uint8_t* bgra) {
  const D16 d;
  StoreRowFixed(width, bgra, [&](std::size_t i, V16& r, V16& g, V16& b) HWY_ATTR_INLINE_LAMBDA {
    r = hn::LoadU(d, planes[0] + i);
    g = hn::LoadU(d, planes[1] + i);
    b = hn::LoadU(d, planes[2] + i);
    if (factor) {
      const V16 f = hn::LoadU(d, factor + i);
      r = hn::MulFixedPoint15(r, f);
      g = hn::MulFixedPoint15(g, f);
      b = hn::MulFixedPoint15(b, f);
    }
  });
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

HWY_EXPORT(UnpackRow);
HWY_EXPORT(VerticalBlur);
HWY_EXPORT(HorizontalBlurMix);
HWY_EXPORT(HorizontalBlurMixPack);
HWY_EXPORT(ColorAffineRows);
HWY_EXPORT(VignetteRow);
HWY_EXPORT(PackRow);
HWY_EXPORT(TargetName);
HWY_EXPORT(UnpackRowFixed);
HWY_EXPORT(VerticalBlurFixed);
HWY_EXPORT(HorizontalBlurMixFixed);
HWY_EXPORT(UnsharpPackFixed);
HWY_EXPORT(ColorAffineFixed);
HWY_EXPORT(PackRowFixed);
HWY_EXPORT(VignetteRowFixed);

void vignetteRowFixed(const float* dx2, float dy2, float invHalfDiagonal, float amount, std::int16_t* factor,
                      std::size_t n) {
  HWY_DYNAMIC_DISPATCH(VignetteRowFixed)(dx2, dy2, invHalfDiagonal, amount, factor, n);
}

void unpackRowFixed(const std::uint8_t* bgra, int width, std::int16_t* const* planes) {
  HWY_DYNAMIC_DISPATCH(UnpackRowFixed)(bgra, width, planes);
}

void verticalBlurFixed(const std::int16_t* const* rows, const std::int16_t* w, int r, std::int16_t* out,
                       std::size_t n) {
  HWY_DYNAMIC_DISPATCH(VerticalBlurFixed)(rows, w, r, out, n);
}

void horizontalBlurMixFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                            const std::int16_t* const* centre, std::int16_t keep, const FixedAffine* affine,
                            std::int16_t* const* out, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(HorizontalBlurMixFixed)(in, w, r, centre, keep, affine, out, n);
}

void unsharpPackFixed(const std::int16_t* const* in, const std::int16_t* w, int r, const std::int16_t* const* centre,
                      std::int16_t amount, int amountShift, const std::int16_t* factor, int width,
                      std::uint8_t* bgra) {
  HWY_DYNAMIC_DISPATCH(UnsharpPackFixed)(in, w, r, centre, amount, amountShift, factor, width, bgra);
}

void colorAffineFixed(std::int16_t* const* planes, const FixedAffine& affine, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(ColorAffineFixed)(planes, affine, n);
}

void packRowFixed(const std::int16_t* const* planes, const std::int16_t* factor, int width, std::uint8_t* bgra) {
  HWY_DYNAMIC_DISPATCH(PackRowFixed)(planes, factor, width, bgra);
}

void unpackRow(const std::uint8_t* bgra, int width, float* const* planes) {
  HWY_DYNAMIC_DISPATCH(UnpackRow)(bgra, width, planes);
}

void verticalBlur(const float* const* rows, const float* w, int r, float* out, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(VerticalBlur)(rows, w, r, out, n);
}

void horizontalBlurMix(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                       const float* matrix, const float* offset, float* const* out, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(HorizontalBlurMix)(in, w, r, centre, keep, matrix, offset, out, n);
}

void horizontalBlurMixPack(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                           const float* factor, int width, std::uint8_t* bgra) {
  HWY_DYNAMIC_DISPATCH(HorizontalBlurMixPack)(in, w, r, centre, keep, factor, width, bgra);
}

void colorAffine(float* const* planes, const float* matrix, const float* offset, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(ColorAffineRows)(planes, matrix, offset, n);
}

void vignetteRow(const float* dx2, float dy2, float invHalfDiagonal, float amount, float* factor, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(VignetteRow)(dx2, dy2, invHalfDiagonal, amount, factor, n);
}

void packRow(const float* const* planes, const float* factor, int width, std::uint8_t* bgra) {
  HWY_DYNAMIC_DISPATCH(PackRow)(planes, factor, width, bgra);
}

std::vector<std::int64_t> filterTargets() { return hwy::SupportedAndGeneratedTargets(); }

std::string filterTargetName(std::int64_t target) { return hwy::TargetName(target); }

std::string activeFilterTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

void forceFilterTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

}  // namespace cw::filters
#endif  // HWY_ONCE
