// yccRowToBgra: one row of a JPEG's decoded YCbCr samples (full range, BT.601, as JPEG codes
// colour) to opaque BGRA, the chroma of each sample repeated over the `chromaStep` pixels it
// covers (1: 4:4:4 and 4:4:0, 2: 4:2:2 and 4:2:0). An AVX2 pass where the CPU has it, a plain
// loop otherwise; both give the same bytes, each within one step of libjpeg's own conversion.
//
// Rows of kStreamedRowWidth pixels and more (on 32-byte aligned rows) are stored past the caches
// (StreamedStores.h): call finishStreamedStores() after the last row, before another thread
// reads the frame.
//
// Reads `width` luma and ceil(width / chromaStep) chroma samples, writes `width` pixels, and
// touches nothing past them. Any thread; never blocks.
#pragma once

#include <cstdint>

#include "platform/media/detail/StreamedStores.h"

namespace cw::detail {

enum class YccMethod { automatic, plain };

void yccRowToBgra(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int width, int chromaStep,
                  std::uint8_t* bgra, YccMethod method = YccMethod::automatic);

}  // namespace cw::detail
