// The floating-point blurs: the column blur, and the row blur with its mix and colour step.
// Compiled once per instruction set: foreach_target.h includes this file again for each.
#undef HWY_TARGET_INCLUDE
// Names this file for foreach_target.h, which includes it once per instruction set.
#define HWY_TARGET_INCLUDE "platform/media/filters/FilterKernelsFloatBlurs.cpp"
#include <hwy/foreach_target.h>  // before highway.h

#include <hwy/highway.h>

#include <cstring>

#include "platform/media/filters/FilterKernels.h"
#include "platform/media/filters/detail/FilterVectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

// The identity matrix, then a zero offset: the affine of a blur without colour step.
constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Blurs one column position across 2r + 1 rows, the centre row being rows[r].
template <int R>
void VerticalBlurT(const float* const* rows, const float* weights, int radius, float* HWY_RESTRICT out,
                   std::size_t n) {
  const DF df;
  const std::size_t N = hn::Lanes(df);
  const Taps<R> t(weights, radius);
  const int r = R > 0 ? R : t.r;
  const float* p[2 * Taps<R>::kMax + 1];
  // Copies the row pointers into a local array so the stores to out cannot force them to be loaded
  // again through rows.
  for (int k = 0; k <= 2 * r; ++k) p[k] = rows[k];
  for (std::size_t i = 0; i < n; i += N) {
    // The centre row takes weight w[0] on its own; the others come in mirrored pairs.
    VF acc = hn::Mul(t.w[0], hn::LoadU(df, p[r] + i));
#pragma GCC unroll 8
    for (int k = 1; k <= r; ++k) {
      // The weights are symmetric, so rows r - k and r + k are added before one multiply, halving
      // the multiplies.
      const VF pair = hn::Add(hn::LoadU(df, p[r - k] + i), hn::LoadU(df, p[r + k] + i));
      // A separate Mul and then Add, in a fixed order of k, so every target rounds the same steps
      // the same way.
      acc = hn::Add(acc, hn::Mul(t.w[k], pair));
    }
    hn::StoreU(acc, df, out + i);
  }
}

template <int R, bool kAffine>
void HorizontalBlurMixT(const float* const* in, const float* weights, int radius, const float* const* centre,
                        float keep, const float* matrix, const float* offset, float* const* out, std::size_t n) {
  const DF df;
  const std::size_t N = hn::Lanes(df);
  const Taps<R> t(weights, radius);
  const VF kept = hn::Set(df, keep);
  // With kAffine false the identity is built but never applied (the step below is compiled out),
  // so the same code serves both cases.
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
    // Each plane gets its blur plus keep times its centre row before the colour step.
    VF vr = BlurMixAt(t, inR, cR, kept, i);
    VF vg = BlurMixAt(t, inG, cG, kept, i);
    VF vb = BlurMixAt(t, inB, cB, kept, i);
    // The affine needs all three blurred channels at once, which is why the planes go through one
    // loop together.
    if constexpr (kAffine) affine.apply(vr, vg, vb);
    hn::StoreU(vr, df, outR + i);
    hn::StoreU(vg, df, outG + i);
    hn::StoreU(vb, df, outB + i);
  }
}

// Radii in CW_BLUR_RADII get a copy with R fixed at compile time; any other radius goes to R = 0.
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
  // A null matrix picks the copy without the colour step, and offset is then never read.
  if (matrix) {
    HorizontalBlurMixR<true>(in, w, r, centre, keep, matrix, offset, out, n);
  } else {
    HorizontalBlurMixR<false>(in, w, r, centre, keep, matrix, offset, out, n);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

// Per-target tables for the two float blurs, which the calls below dispatch through.
HWY_EXPORT(VerticalBlur);
HWY_EXPORT(HorizontalBlurMix);

void verticalBlur(const float* const* rows, const float* w, int r, float* out, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(VerticalBlur)(rows, w, r, out, n);
}

void horizontalBlurMix(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                       const float* matrix, const float* offset, float* const* out, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(HorizontalBlurMix)(in, w, r, centre, keep, matrix, offset, out, n);
}

}  // namespace cw::filters
#endif  // HWY_ONCE
