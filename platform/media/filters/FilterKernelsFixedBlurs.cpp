// The fixed-point row blur with its mix, and with the column blur of the rows it makes.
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

// R2 > 0: with the column tail of that radius.
template <int R, int R2>
void HorizontalBlurMixFixedT(const std::int16_t* const* in, const std::int16_t* weights, int radius,
                             const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                             std::size_t n, const FixedColumnTail* tail) {
  const D16 d;
  const std::size_t N = hn::Lanes(d);
  const TapsFixed<R> t(weights, radius);
  const V16 kept = hn::Set(d, keep);
  const ColumnTailFixed<R2 == 0 ? 1 : R2> next(R2 == 0 ? nullptr : tail);
  // Plane by plane: with no step that mixes the planes, each pass holds few enough pointers
  // to keep them all in registers. Pointers in locals: a vector store may alias the arrays
  // they come from.
  for (int c = 0; c < 3; ++c) {
    const std::int16_t* HWY_RESTRICT p = in[c];
    const std::int16_t* HWY_RESTRICT ctr = centre[c];
    std::int16_t* HWY_RESTRICT o = out[c];
    const auto tailPlane = next.plane(R2 == 0 ? 0 : c);
    // Unrolled: the count and branch of a loop this short are a good part of its work.
#pragma GCC unroll 2
    for (std::size_t i = 0; i < n; i += N) {
      const V16 v = hn::SaturatedAdd(BlurFixedAt(t, p, i), hn::MulFixedPoint15(kept, hn::LoadU(d, ctr + i)));
      hn::StoreU(v, d, o + i);
      if constexpr (R2 > 0) next.finish(tailPlane, v, i);
    }
  }
}

template <int R2>
void HorizontalBlurMixFixedR(const std::int16_t* const* in, const std::int16_t* w, int r,
                             const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                             std::size_t n, const FixedColumnTail* tail) {
  switch (r) {
#define CW_CASE(R) \
  case R: return HorizontalBlurMixFixedT<R, R2>(in, w, r, centre, keep, out, n, tail);
    CW_BLUR_RADII(CW_CASE)
#undef CW_CASE
    default: return HorizontalBlurMixFixedT<0, R2>(in, w, r, centre, keep, out, n, tail);
  }
}

void HorizontalBlurMixFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                            const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                            std::size_t n) {
  HorizontalBlurMixFixedR<0>(in, w, r, centre, keep, out, n, nullptr);
}

void HorizontalBlurMixTailFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                                const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                                std::size_t n, const FixedColumnTail& tail) {
  static_assert(kMaxTailRadius == 3);
  switch (tail.r) {
    case 1: return HorizontalBlurMixFixedR<1>(in, w, r, centre, keep, out, n, &tail);
    case 2: return HorizontalBlurMixFixedR<2>(in, w, r, centre, keep, out, n, &tail);
    default: return HorizontalBlurMixFixedR<3>(in, w, r, centre, keep, out, n, &tail);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

HWY_EXPORT(HorizontalBlurMixFixed);
HWY_EXPORT(HorizontalBlurMixTailFixed);

void horizontalBlurMixFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                            const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                            std::size_t n) {
  HWY_DYNAMIC_DISPATCH(HorizontalBlurMixFixed)(in, w, r, centre, keep, out, n);
}

void horizontalBlurMixTailFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                                const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                                std::size_t n, const FixedColumnTail& tail) {
  HWY_DYNAMIC_DISPATCH(HorizontalBlurMixTailFixed)(in, w, r, centre, keep, out, n, tail);
}

}  // namespace cw::filters
#endif  // HWY_ONCE
