// Kernels reached through another kernel's entry point in FilterKernels.h: each lives in a file
// of its own so that the build compiles them side by side.
#pragma once

#include <cstdint>

namespace cw::filters::detail {

// unsharpPackFixed with a factor.
void unsharpVignettePackFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                              const std::int16_t* const* centre, std::int16_t amount, int amountShift,
                              const std::int16_t* factor, int width, std::uint8_t* bgra);

}  // namespace cw::filters::detail
