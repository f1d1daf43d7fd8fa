// The fixed-point row blur with its mix.
// Compiled once per instruction set: foreach_target.h includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/media/filters/FilterKernelsFixedBlurs.cpp"
#include <hwy/foreach_target.h>  // before highway.h

#include <hwy/highway.h>

#include <cstring>

#include "platform/media/filters/FilterKernels.h"
#include "platform/media/filters/detail/FilterVectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

template <int R>
void HorizontalBlurMixFixedT(const std::int16_t* const* in, const std::int16_t* weights, int radius,
                             const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                             std::size_t n) {
  const D16 d;
  const std::size_t N = hn::Lanes(d);
  const TapsFixed<R> t(weights, radius);
  const V16 kept = hn::Set(d, keep);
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
  // Unrolled: the count and branch of a loop this short are a good part of its work.
#pragma GCC unroll 2
  for (std::size_t i = 0; i < n; i += N) {
    V16 vr = mix(inR, cR, i);
    V16 vg = mix(inG, cG, i);
    V16 vb = mix(inB, cB, i);
    hn::StoreU(vr, d, outR + i);
    hn::StoreU(vg, d, outG + i);
    hn::StoreU(vb, d, outB + i);
  }
}

void HorizontalBlurMixFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                            const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                            std::size_t n) {
  switch (r) {
#define CW_CASE(R) \
  case R: return HorizontalBlurMixFixedT<R>(in, w, r, centre, keep, out, n);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return HorizontalBlurMixFixedT<0>(in, w, r, centre, keep, out, n);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

HWY_EXPORT(HorizontalBlurMixFixed);

void horizontalBlurMixFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                            const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                            std::size_t n) {
  HWY_DYNAMIC_DISPATCH(HorizontalBlurMixFixed)(in, w, r, centre, keep, out, n);
}

}  // namespace cw::filters
#endif  // HWY_ONCE
