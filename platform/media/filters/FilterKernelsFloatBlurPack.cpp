// The floating-point row blur with its mix, then the vignette and the packing.
// Compiled once per instruction set: foreach_target.h includes this file again for each.
#undef HWY_TARGET_INCLUDE
// Names this file for foreach_target.h, which includes it once per instruction set.
#define HWY_TARGET_INCLUDE "platform/media/filters/FilterKernelsFloatBlurPack.cpp"
#include <hwy/foreach_target.h>  // before highway.h

#include <hwy/highway.h>

#include <cstring>

#include "platform/media/filters/FilterKernels.h"
#include "platform/media/filters/detail/FilterVectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

// Both the radius R (0 means read at run time) and whether a vignette factor is applied are fixed
// at compile time.
template <int R, bool kScaled>
void HorizontalBlurMixPackT(const float* const* in, const float* weights, int radius, const float* const* centre,
                            float keep, const float* factor, int width, std::uint8_t* bgra) {
  const DF df;
  const Taps<R> t(weights, radius);
  const VF kept = hn::Set(df, keep);
  // Pointers are kept in restrict locals so the byte stores cannot force them to be loaded again.
  const float* HWY_RESTRICT inR = in[0];
  const float* HWY_RESTRICT inG = in[1];
  const float* HWY_RESTRICT inB = in[2];
  const float* HWY_RESTRICT cR = centre[0];
  const float* HWY_RESTRICT cG = centre[1];
  const float* HWY_RESTRICT cB = centre[2];
  const float* HWY_RESTRICT f = factor;
  StoreRow(width, bgra, [&](std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    // Each plane gets its blur plus keep times its centre row, all in float.
    VF vr = BlurMixAt(t, inR, cR, kept, i);
    VF vg = BlurMixAt(t, inG, cG, kept, i);
    VF vb = BlurMixAt(t, inB, cB, kept, i);
    if constexpr (kScaled) {
      // The factor scales the mixed values before PackPixels clamps and rounds, so the vignette
      // needs no pass of its own.
      const VF s = hn::LoadU(df, f + i);
      vr = hn::Mul(vr, s);
      vg = hn::Mul(vg, s);
      vb = hn::Mul(vb, s);
    }
    return PackPixels(vr, vg, vb);
  });
}

template <bool kScaled>
void HorizontalBlurMixPackR(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                            const float* factor, int width, std::uint8_t* bgra) {
  // Radii in CW_BLUR_RADII get a copy with R fixed; any other radius goes to the run-time copy.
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
  // A null factor picks the copy that never reads it.
  if (factor) {
    HorizontalBlurMixPackR<true>(in, w, r, centre, keep, factor, width, bgra);
  } else {
    HorizontalBlurMixPackR<false>(in, w, r, centre, keep, factor, width, bgra);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

HWY_EXPORT(HorizontalBlurMixPack);

void horizontalBlurMixPack(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                           const float* factor, int width, std::uint8_t* bgra) {
  // Runs the copy for the active target.
  HWY_DYNAMIC_DISPATCH(HorizontalBlurMixPack)(in, w, r, centre, keep, factor, width, bgra);
}

}  // namespace cw::filters
#endif  // HWY_ONCE
