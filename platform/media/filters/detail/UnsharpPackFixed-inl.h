// The fixed-point unsharp mask and packing, shared by the kernel files with and without the
// vignette. Included once per instruction set, hence the toggle instead of #pragma once.
#if defined(CW_FILTERS_DETAIL_UNSHARP_PACK_FIXED_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CW_FILTERS_DETAIL_UNSHARP_PACK_FIXED_INL_H_
#undef CW_FILTERS_DETAIL_UNSHARP_PACK_FIXED_INL_H_
#else
#define CW_FILTERS_DETAIL_UNSHARP_PACK_FIXED_INL_H_
#endif

#include "platform/media/filters/detail/FilterVectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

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

template <bool kScaled>
void UnsharpPackFixedS(const std::int16_t* const* in, const std::int16_t* w, int r, const std::int16_t* const* centre,
                       std::int16_t amount, int shift, const std::int16_t* factor, int width, std::uint8_t* bgra) {
  if (shift == 0) return UnsharpPackFixedR<0, kScaled>(in, w, r, centre, amount, factor, width, bgra);
  return UnsharpPackFixedR<1, kScaled>(in, w, r, centre, amount, factor, width, bgra);
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#endif  // include toggle
