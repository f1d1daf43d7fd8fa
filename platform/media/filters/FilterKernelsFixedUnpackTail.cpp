// The fixed-point unpacking, with or without the colour affine, that also finishes the
// smoothing's column blur whose newest row it unpacks.
// Compiled once per instruction set: foreach_target.h includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/media/filters/FilterKernelsFixedUnpackTail.cpp"
#include <hwy/foreach_target.h>  // before highway.h

#include <hwy/highway.h>

#include "platform/media/filters/FilterKernels.h"
#include "platform/media/filters/detail/FilterVectors-inl.h"
#include "platform/media/filters/detail/UnpackFixed-inl.h"

HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

template <bool kAffine, int R>
void UnpackRowTailFixedT(const std::uint8_t* HWY_RESTRICT bgra, int width, const FixedAffine* affine,
                         std::int16_t* HWY_RESTRICT plane, const FixedColumnTail& tail) {
  const D16 d;
  const AffineFixedV a(kAffine ? *affine : FixedAffine{});
  const ColumnTailFixed<R> next(&tail);
  const auto first = next.first;
  // Every plane addressed from the first's pointers: three sets of them would not stay in
  // registers.
  const auto s = static_cast<std::size_t>(tail.planeStride);
  UnpackRowWith(bgra, width, kFixedShift + (kAffine ? affine->shift : 0),
                [&](std::size_t i, V16 vr, V16 vg, V16 vb) HWY_ATTR_INLINE_LAMBDA {
                  if constexpr (kAffine) a.applyPreshifted(vr, vg, vb);
                  hn::StoreU(vr, d, plane + i);
                  hn::StoreU(vg, d, plane + i + s);
                  hn::StoreU(vb, d, plane + i + 2 * s);
                  next.finish(first, vr, i);
                  next.finish(first, vg, i + s);
                  next.finish(first, vb, i + 2 * s);
                });
}

template <bool kAffine>
void UnpackRowTailFixedR(const std::uint8_t* bgra, int width, const FixedAffine* affine, std::int16_t* plane,
                         const FixedColumnTail& tail) {
  static_assert(kMaxTailRadius == 3);
  switch (tail.r) {
    case 1: return UnpackRowTailFixedT<kAffine, 1>(bgra, width, affine, plane, tail);
    case 2: return UnpackRowTailFixedT<kAffine, 2>(bgra, width, affine, plane, tail);
    default: return UnpackRowTailFixedT<kAffine, 3>(bgra, width, affine, plane, tail);
  }
}

void UnpackRowTailFixed(const std::uint8_t* bgra, int width, const FixedAffine* affine, std::int16_t* plane,
                        const FixedColumnTail& tail) {
  if (affine) {
    UnpackRowTailFixedR<true>(bgra, width, affine, plane, tail);
  } else {
    UnpackRowTailFixedR<false>(bgra, width, affine, plane, tail);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

HWY_EXPORT(UnpackRowTailFixed);

void unpackRowTailFixed(const std::uint8_t* bgra, int width, const FixedAffine* affine, std::int16_t* plane,
                        const FixedColumnTail& tail) {
  HWY_DYNAMIC_DISPATCH(UnpackRowTailFixed)(bgra, width, affine, plane, tail);
}

}  // namespace cw::filters
#endif  // HWY_ONCE
