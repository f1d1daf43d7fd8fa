// The fixed-point unsharp mask, the vignette and packing.
// Compiled once per instruction set: foreach_target.h includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/media/filters/FilterKernelsFixedSharpenVignette.cpp"
#include <hwy/foreach_target.h>  // before highway.h

#include <hwy/highway.h>

#include "platform/media/filters/FilterKernels.h"
#include "platform/media/filters/detail/KernelEntries.h"
#include "platform/media/filters/detail/UnsharpPackFixed-inl.h"

HWY_BEFORE_NAMESPACE();
namespace cw::filters {
namespace HWY_NAMESPACE {

void UnsharpVignettePackFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                              const std::int16_t* const* centre, std::int16_t amount, int shift,
                              const std::int16_t* factor, int width, std::uint8_t* bgra) {
  UnsharpPackFixedS<true>(in, w, r, centre, amount, shift, factor, width, bgra);
}

}  // namespace HWY_NAMESPACE
}  // namespace cw::filters
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cw::filters {

HWY_EXPORT(UnsharpVignettePackFixed);

void detail::unsharpVignettePackFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                                      const std::int16_t* const* centre, std::int16_t amount, int amountShift,
                                      const std::int16_t* factor, int width, std::uint8_t* bgra) {
  HWY_DYNAMIC_DISPATCH(UnsharpVignettePackFixed)(in, w, r, centre, amount, amountShift, factor, width, bgra);
}

}  // namespace cw::filters
#endif  // HWY_ONCE
