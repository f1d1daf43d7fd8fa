// SyntheticFrame: the synthetic camera's picture for frame number N: a grey ramp, colour
// patches, a square that moves with N, and along the bottom N (modulo 65536) as 16 large black
// and white blocks, most significant bit first, big enough to survive H.264 so that a decoded
// movie tells which frames it holds.
//
//   drawSyntheticFrame(*frame, 41);
//   readSyntheticFrameIndex(*frame) == 41
//   readSyntheticFrameIndexFromLuma(decoded->data[0], w, h, decoded->linesize[0]) == 41
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/media/PixelBuffer.h"

namespace cw {

inline constexpr int kSyntheticIndexBits = 16;

// Fills the whole buffer.
void drawSyntheticFrame(PixelBuffer& frame, std::uint64_t index);
// The same picture with the unchanging parts copied from `background` (a frame of the same size
// drawn by drawSyntheticBackground), which is much quicker at real-time rates.
void drawSyntheticBackground(PixelBuffer& background);
void drawSyntheticFrame(PixelBuffer& frame, std::uint64_t index, const PixelBuffer& background);

// The index the blocks hold; none when a block is neither clearly black nor clearly white.
[[nodiscard]] std::optional<std::uint16_t> readSyntheticFrameIndex(const PixelBuffer& frame);
// The same on an 8-bit luma plane (a decoded frame's Y plane; limited or full range).
[[nodiscard]] std::optional<std::uint16_t> readSyntheticFrameIndexFromLuma(const std::uint8_t* luma, int width,
                                                                           int height, std::size_t stride);

}  // namespace cw
