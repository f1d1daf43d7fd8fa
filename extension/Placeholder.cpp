/*
 * Builds the placeholder frame, either in a new memory-file buffer or in one taken from a pool,
 * and paints every visible pixel with one fixed opaque colour.
 */
#include "extension/Placeholder.h"

#include <cstdint>
#include <cstring>

#include "extension/ExtensionContract.h"

namespace cw::extension {

void fillPlaceholder(PixelBuffer& buffer) {
  constexpr std::uint8_t kPixel[4] = {0x1E, 0x1E, 0x1E, 0xFF};
  std::uint32_t word;
  // Copying the four bytes into one word keeps them in memory order whatever the machine's byte
  // order, so each pixel is then a single four-byte copy.
  std::memcpy(&word, kPixel, sizeof(word));
  for (int y = 0; y < buffer.height(); ++y) {
    std::uint8_t* row = buffer.mutableRow(y);
    for (int x = 0; x < buffer.width(); ++x) std::memcpy(row + 4 * x, &word, sizeof(word));
  }
}

std::shared_ptr<PixelBuffer> makePlaceholderPixelBuffer(std::size_t stride) {
  auto buffer = PixelBuffer::make(kFrameWidth, kFrameHeight, stride, PixelBuffer::Backing::memfd);
  if (buffer) fillPlaceholder(*buffer);
  return buffer;
}

std::shared_ptr<PixelBuffer> makePlaceholderPixelBuffer(PixelBufferPool& pool) {
  auto buffer = pool.take();
  if (buffer) fillPlaceholder(*buffer);
  return buffer;
}

}  // namespace cw::extension
