// Placeholder: the frame sent until the application's first frame arrives: 1280 x 720 BGRA
// in a sealed memory file, every pixel 0x1E 0x1E 0x1E 0xFF in memory order (dark grey, opaque),
// row by row over the width within each row's stride.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/media/PixelBuffer.h"

namespace cw::extension {

// A new placeholder each call (`stride` 0: the default); null when memory is short.
[[nodiscard]] std::shared_ptr<PixelBuffer> makePlaceholderPixelBuffer(std::size_t stride = 0);
// A placeholder in a buffer of `pool`, filled anew. A fresh memory file costs tens of
// milliseconds on a busy machine (its pages are allocated and zeroed); a pooled one only the fill.
[[nodiscard]] std::shared_ptr<PixelBuffer> makePlaceholderPixelBuffer(PixelBufferPool& pool);
// Fills the pixels of every row, leaving the bytes past the width alone.
void fillPlaceholder(PixelBuffer& buffer);

}  // namespace cw::extension
