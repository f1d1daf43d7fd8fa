// The per-pixel fixed-point kernels (unpacking, alone or with the colour affine, packing,
// vignette) and the fixed-point column blur.
// Compiled once per instruction set: foreach_target.h includes this file again for each.
#undef HWY_TARGET_INCLUDE
// Names this file for foreach_target.h, which includes it once per instruction set.
#define HWY_TARGET_INCLUDE "platform/media/filters/FilterKernelsFixed.cpp"
#include <hwy/foreach_target.h>  // before highway.h

#include <hwy/highway.h>

#include <cstring>

#include "platform/media/filters/FilterKernels.h"
#include "platform/media/filters/detail/FilterVectors-inl.h"
#include "platform/media/filters/detail/UnpackFixed-inl.h"

// Each instruction set gets its own copy of the kernels below.
HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

void UnpackRowFixed(const std::uint8_t* HWY_RESTRICT bgra, int width, std::int16_t* const* planes) {
  const D16 d;
  std::int16_t* HWY_RESTRICT r = planes[0];
  std::int16_t* HWY_RESTRICT g = planes[1];
  std::int16_t* HWY_RESTRICT b = planes[2];
  // At a shift of kFixedShift, 255 becomes 255 x 32 = 8160, well inside int16; that scale leaves
  // room for values from -1024 to 1024 units.
  UnpackRowWith(bgra, width, kFixedShift, [&](std::size_t i, V16 vr, V16 vg, V16 vb) HWY_ATTR_INLINE_LAMBDA {
    hn::StoreU(vr, d, r + i);
    hn::StoreU(vg, d, g + i);
    hn::StoreU(vb, d, b + i);
  });
}

void UnpackRowAffineFixed(const std::uint8_t* HWY_RESTRICT bgra, int width, const FixedAffine& affine,
                          std::int16_t* const* planes) {
  const D16 d;
  const AffineFixedV a(affine);
  std::int16_t* HWY_RESTRICT r = planes[0];
  std::int16_t* HWY_RESTRICT g = planes[1];
  std::int16_t* HWY_RESTRICT b = planes[2];
  // The extra affine.shift scales the input up by 2^shift to match matrix entries that were
  // divided by 2^shift, so the Q15 products land at 2^kFixedShift with no shift after. With the
  // default shift 1: 255 x 64 = 16320 times 16383 / 32768 rounds to 8160.
  UnpackRowWith(bgra, width, kFixedShift + affine.shift,
                [&](std::size_t i, V16 vr, V16 vg, V16 vb) HWY_ATTR_INLINE_LAMBDA {
                  a.applyPreshifted(vr, vg, vb);
                  hn::StoreU(vr, d, r + i);
                  hn::StoreU(vg, d, g + i);
                  hn::StoreU(vb, d, b + i);
                });
}

// VignetteRow's factors in Q15.
void VignetteRowFixed(const float* HWY_RESTRICT dx2, float dy2, float invHalfDiagonal, float amount,
                      std::int16_t* HWY_RESTRICT factor, std::size_t n) {
  const DF df;
  // An int16 tag with as many lanes as DF, so DemoteTo turns each float lane into one int16 lane
  // and factor moves N a pass, in step with dx2.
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
    // The clamp at zero keeps a factor from flipping a colour's sign; the largest factor, 1, times
    // 32767 still fits in int16.
    const VF f = hn::Max(hn::Sub(one, hn::Mul(v, s)), zero);
    // Rounds to nearest: f = 1 gives 32767, just below one in Q15, and f = 0.8 gives 26213.6,
    // stored as 26214.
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
      // A rounded Q15 product: 8160 times 32767 / 32768 is 8159.75, which rounds back to 8160.
      r = hn::MulFixedPoint15(r, f);
      g = hn::MulFixedPoint15(g, f);
      b = hn::MulFixedPoint15(b, f);
    }
  });
}

// R > 0 fixes the radius at compile time so the inner loop unrolls fully; R = 0 uses the run-time
// radius held in t.r.
template <int R>
void VerticalBlurFixedT(const std::int16_t* const* rows, const std::int16_t* weights, int radius,
                        std::int16_t* HWY_RESTRICT out, std::size_t n) {
  const D16 d;
  const std::size_t N = hn::Lanes(d);
  const TapsFixed<R> t(weights, radius);
  const int r = R > 0 ? R : t.r;
  const std::int16_t* p[2 * TapsFixed<R>::kMax + 1];
  // Copies the 2r + 1 row pointers into a local array, so the stores to out cannot force them to
  // be loaded again through rows.
  for (int k = 0; k <= 2 * r; ++k) p[k] = rows[k];
  // Unrolled: the count and branch of a loop this short are a good part of its work.
#pragma GCC unroll 4
  for (std::size_t i = 0; i < n; i += N) {
    // The centre tap is row r of the window.
    V16 acc = hn::MulFixedPoint15(t.w[0], hn::LoadU(d, p[r] + i));
#pragma GCC unroll 8
    for (int k = 1; k <= r; ++k) {
      // The weights are symmetric, so mirrored rows are added first and each pair takes one
      // multiply. Sums saturate: 8160 + 8160 = 16320 fits, but two values of 1024 units, each
      // 32768, clip at 32767.
      const V16 pair = hn::SaturatedAdd(hn::LoadU(d, p[r - k] + i), hn::LoadU(d, p[r + k] + i));
      acc = hn::SaturatedAdd(acc, hn::MulFixedPoint15(t.w[k], pair));
    }
    hn::StoreU(acc, d, out + i);
  }
}

void VerticalBlurFixed(const std::int16_t* const* rows, const std::int16_t* w, int r, std::int16_t* out,
                       std::size_t n) {
  // Radii in CW_BLUR_RADII get their own unrolled copy, and any other radius falls to the run-time
  // copy R = 0.
  switch (r) {
#define CW_CASE(R) \
  case R: return VerticalBlurFixedT<R>(rows, w, r, out, n);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return VerticalBlurFixedT<0>(rows, w, r, out, n);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

HWY_EXPORT(UnpackRowFixed);
HWY_EXPORT(PackRowFixed);
HWY_EXPORT(UnpackRowAffineFixed);
HWY_EXPORT(VignetteRowFixed);
HWY_EXPORT(VerticalBlurFixed);

void vignetteRowFixed(const float* dx2, float dy2, float invHalfDiagonal, float amount, std::int16_t* factor,
                      std::size_t n) {
  // Each entry point below dispatches to the copy for the active target.
  HWY_DYNAMIC_DISPATCH(VignetteRowFixed)(dx2, dy2, invHalfDiagonal, amount, factor, n);
}

void unpackRowFixed(const std::uint8_t* bgra, int width, std::int16_t* const* planes) {
  HWY_DYNAMIC_DISPATCH(UnpackRowFixed)(bgra, width, planes);
}

void verticalBlurFixed(const std::int16_t* const* rows, const std::int16_t* w, int r, std::int16_t* out,
                       std::size_t n) {
  HWY_DYNAMIC_DISPATCH(VerticalBlurFixed)(rows, w, r, out, n);
}

void unpackRowAffineFixed(const std::uint8_t* bgra, int width, const FixedAffine& affine, std::int16_t* const* planes) {
  HWY_DYNAMIC_DISPATCH(UnpackRowAffineFixed)(bgra, width, affine, planes);
}

void packRowFixed(const std::int16_t* const* planes, const std::int16_t* factor, int width, std::uint8_t* bgra) {
  HWY_DYNAMIC_DISPATCH(PackRowFixed)(planes, factor, width, bgra);
}

}  // namespace cw::filters
#endif  // HWY_ONCE
