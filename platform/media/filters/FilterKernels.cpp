// The per-pixel floating-point kernels (unpacking, packing, colour, vignette) and the choice of
// instruction set. Each kernel file holds a few kernels, so the build compiles them side by side.
// Compiled once per instruction set: foreach_target.h includes this file again for each.
#undef HWY_TARGET_INCLUDE
// Names this file for foreach_target.h, which includes it again once per compiled instruction set;
// the #undef above drops the value any earlier file of this build gave it.
#define HWY_TARGET_INCLUDE "platform/media/filters/FilterKernels.cpp"
#include <hwy/foreach_target.h>  // before highway.h

#include <hwy/highway.h>

#include <cstring>

#include "platform/media/filters/FilterKernels.h"
#include "platform/media/filters/detail/FilterVectors-inl.h"

// Code from here to HWY_AFTER_NAMESPACE is built with the current target's attributes, so each
// instruction set gets its own copy of every kernel in HWY_NAMESPACE.
HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

// ---------------------------------------------------------------- unpacking and packing

void UnpackRow(const std::uint8_t* HWY_RESTRICT bgra, int width, float* const* planes) {
  const DF df;
  // One 32-bit lane per pixel: read little-endian, the BGRA bytes put B in bits 0-7, G in 8-15 and
  // R in 16-23, and alpha in 24-31 is never read.
  const DU du;
  const DI di;
  const std::size_t N = hn::Lanes(df);
  float* HWY_RESTRICT r = planes[0];
  float* HWY_RESTRICT g = planes[1];
  float* HWY_RESTRICT b = planes[2];
  const auto low = hn::Set(du, 0xFFu);
  // Reads N whole pixels from px and writes N floats to each plane at index i, with unaligned
  // loads and stores; it checks no bounds, so LoadRow alone decides which pointers and indices it
  // gets.
  const auto convert = [&](const std::uint8_t* px, std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    const auto v = hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(px));
    // Each masked channel is 0-255, so the bit cast to signed lanes keeps its value and the
    // conversion to float is exact.
    hn::StoreU(hn::ConvertTo(df, hn::BitCast(di, hn::And(v, low))), df, b + i);
    hn::StoreU(hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRight<8>(v), low))), df, g + i);
    hn::StoreU(hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRight<16>(v), low))), df, r + i);
  };
  LoadRow(bgra, width, N, convert);
}

// The scaled or unscaled choice is a template argument, so the unscaled copy has no per-vector
// branch and never loads factor.
template <bool kScaled>
void PackRowT(const float* const* planes, const float* HWY_RESTRICT factor, int width, std::uint8_t* bgra) {
  const DF df;
  StoreRow(width, bgra, [&](std::size_t i) HWY_ATTR_INLINE_LAMBDA {
    VF r = hn::LoadU(df, planes[0] + i);
    VF g = hn::LoadU(df, planes[1] + i);
    VF b = hn::LoadU(df, planes[2] + i);
    if constexpr (kScaled) {
      // The vignette factor scales all three channels in float before PackPixels, so clamping and
      // rounding see the scaled value: r = 200 with f = 0.5 packs from 100.
      const VF f = hn::LoadU(df, factor + i);
      r = hn::Mul(r, f);
      g = hn::Mul(g, f);
      b = hn::Mul(b, f);
    }
    return PackPixels(r, g, b);
  });
}

void PackRow(const float* const* planes, const float* factor, int width, std::uint8_t* bgra) {
  // A null factor picks the unscaled copy, and factor is then never read.
  if (factor) {
    PackRowT<true>(planes, factor, width, bgra);
  } else {
    PackRowT<false>(planes, factor, width, bgra);
  }
}

// ---------------------------------------------------------------- per pixel

void ColorAffineRows(float* const* planes, const float* matrix, const float* offset, std::size_t n) {
  const DF df;
  const std::size_t N = hn::Lanes(df);
  // Built once from matrix and offset, outside the loop.
  const AffineV affine(matrix, offset);
  float* HWY_RESTRICT pr = planes[0];
  float* HWY_RESTRICT pg = planes[1];
  float* HWY_RESTRICT pb = planes[2];
  // Whole vectors only, with no tail step: n must be a multiple of N, or the last pass reads and
  // writes up to N - 1 floats past n.
  for (std::size_t i = 0; i < n; i += N) {
    VF r = hn::LoadU(df, pr + i);
    VF g = hn::LoadU(df, pg + i);
    VF b = hn::LoadU(df, pb + i);
    // All three channels are loaded before any store, so working in place never feeds an updated
    // channel into another's sum.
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
    // Distance over half the diagonal: dx2 holds each column's squared offset, and dy2 is the same
    // for the whole row.
    const VF d = hn::Mul(hn::Sqrt(hn::Add(hn::LoadU(df, dx2 + i), vy)), scale);
    // Clamps q = (d - 0.25) / 0.75 to 0-1: d = 0.625 gives q = 0.5, anything up to 0.25 gives 0,
    // and anything from 1 up gives 1.
    const VF q = hn::Min(hn::Max(hn::Div(hn::Sub(d, e0), span), zero), one);
    // Smoothstep q^2 (3 - 2q): q = 0.5 gives 0.25 x 2 = 0.5.
    const VF s = hn::Mul(hn::Mul(q, q), hn::Sub(three, hn::Mul(two, q)));
    // With amount 0.4 and s = 0.5 the factor is 0.8; inside d = 0.25 it is 1, and from d = 1 on it
    // is 1 - amount.
    hn::StoreU(hn::Sub(one, hn::Mul(v, s)), df, factor + i);
  }
}

// Each target's copy returns the target it was compiled for, so dispatching this call tells which
// copy the dispatcher runs.
const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

// HWY_EXPORT makes a table of the per-target copies, and the HWY_ONCE part is compiled only once.
HWY_EXPORT(UnpackRow);
HWY_EXPORT(PackRow);
HWY_EXPORT(ColorAffineRows);
HWY_EXPORT(VignetteRow);
HWY_EXPORT(TargetName);

void unpackRow(const std::uint8_t* bgra, int width, float* const* planes) {
  // HWY_DYNAMIC_DISPATCH calls the copy for the target Highway has chosen for this CPU at call
  // time.
  HWY_DYNAMIC_DISPATCH(UnpackRow)(bgra, width, planes);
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

// Only targets that are both compiled in and supported by this CPU are listed.
std::vector<std::int64_t> filterTargets() { return hwy::SupportedAndGeneratedTargets(); }

std::string filterTargetName(std::int64_t target) { return hwy::TargetName(target); }

std::string activeFilterTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

// Highway keeps this state for the whole process, so it changes the dispatch of every kernel in
// every file.
void forceFilterTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

}  // namespace cw::filters
#endif  // HWY_ONCE
