/*
 * Draws the synthetic test picture into a BGRA PixelBuffer and reads its frame number back.
 * layoutFor splits the height into bands from the top down: the grey ramp, the colour patches, a
 * dark strip holding the moving square, and the index blocks in the bottom eighth. The drawers and
 * the readers both use layoutFor, so they agree on block positions at any size. The drawers paint
 * or copy the background, then add the square and the blocks. The readers average the middle of
 * each block and compare it with black and white levels, in one version for BGRA pixels and in one
 * for a luma plane.
 */
#include "platform/media/SyntheticFrame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace cw {

namespace {

struct Layout {
  int bandTop;     // first row of the index blocks
  int bandHeight;  // rows of the index blocks
  int rampBottom;  // the grey ramp above this row
  int patchBottom; // the colour patches above this row, the square's strip below
  // Integer division spreads the remainder over the blocks: at width 1000, block 1 starts at
  // column 62, and block 16 ends exactly at the width.
  [[nodiscard]] int blockLeft(int width, int i) const { return i * width / kSyntheticIndexBits; }
};

// At height 1080: bandHeight 135, bandTop 945, rampBottom 315 and patchBottom 630. The width plays
// no part.
Layout layoutFor(int width, int height) {
  (void)width;
  Layout l{};
  // At least two rows, so even very short frames have a block band.
  l.bandHeight = std::max(2, height / 8);
  l.bandTop = height - l.bandHeight;
  l.rampBottom = l.bandTop / 3;
  l.patchBottom = 2 * l.bandTop / 3;
  return l;
}

// Writes BGRA byte order with opaque alpha.
void put(std::uint8_t* px, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  px[0] = b;
  px[1] = g;
  px[2] = r;
  px[3] = 255;
}

// Clamping lets callers pass coordinates past the edges; a rectangle that is empty or reversed
// after clamping draws nothing.
void fillRect(PixelBuffer& f, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  x0 = std::clamp(x0, 0, f.width());
  x1 = std::clamp(x1, 0, f.width());
  y0 = std::clamp(y0, 0, f.height());
  y1 = std::clamp(y1, 0, f.height());
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = f.mutableRow(y);
    for (int x = x0; x < x1; ++x) put(row + x * PixelBuffer::kBytesPerPixel, r, g, b);
  }
}

constexpr std::uint8_t kStripGrey = 32;
constexpr std::array<std::array<std::uint8_t, 3>, 6> kPatches{{
    {{255, 0, 0}}, {{0, 255, 0}}, {{0, 0, 255}}, {{0, 255, 255}}, {{255, 0, 255}}, {{255, 255, 0}}}};

void drawMoving(PixelBuffer& f, std::uint64_t index, const Layout& l) {
  const int strip = l.bandTop - l.patchBottom;
  const int side = std::max(1, strip / 2);
  const int travel = std::max(1, f.width() - side);
  // The square moves 8 pixels per frame and wraps within travel, so it stays inside the row;
  // max(1) avoids a modulo by zero when the square is as wide as the frame. At 1920x1080 the strip
  // is 315 rows, side is 157 and travel is 1763, so frame 41 puts the square at x 328, y 709.
  const int x = static_cast<int>((index * 8) % static_cast<std::uint64_t>(travel));
  const int y = l.patchBottom + (strip - side) / 2;
  fillRect(f, x, y, x + side, y + side, 255, 255, 255);
}

void drawBlocks(PixelBuffer& f, std::uint64_t index, const Layout& l) {
  for (int i = 0; i < kSyntheticIndexBits; ++i) {
    // Block i shows bit 15-i, most significant first, so only the low 16 bits of the index appear.
    // Frame 41 (bits 5, 3 and 0) whitens blocks 10, 12 and 15.
    const bool one = (index >> (kSyntheticIndexBits - 1 - i)) & 1u;
    const std::uint8_t v = one ? 255 : 0;
    fillRect(f, l.blockLeft(f.width(), i), l.bandTop, l.blockLeft(f.width(), i + 1), f.height(), v, v, v);
  }
}

// Mean of `value(x, y)` over the middle half of each block; none when a block is unclear.
std::optional<std::uint16_t> readBlocks(int width, int height, const std::function<int(int, int)>& value,
                                        int black, int white) {
  // Frames narrower than 32 pixels or shorter than 8 rows give none, so every block is at least
  // two pixels wide.
  if (width < kSyntheticIndexBits * 2 || height < 8) return std::nullopt;
  const Layout l = layoutFor(width, height);
  // The thresholds sit a quarter in from each end: low 63 and high 192 for 0..255, low 70 and high
  // 181 for 16..235.
  const int low = black + (white - black) / 4;
  const int high = white - (white - black) / 4;
  std::uint16_t index = 0;
  for (int i = 0; i < kSyntheticIndexBits; ++i) {
    const int x0 = l.blockLeft(width, i), x1 = l.blockLeft(width, i + 1);
    // Only the middle half of each block is sampled in both directions, and always at least one
    // pixel, which keeps away from the block edges.
    const int bx0 = x0 + (x1 - x0) / 4, bx1 = std::max(bx0 + 1, x1 - (x1 - x0) / 4);
    const int by0 = l.bandTop + l.bandHeight / 4, by1 = std::max(by0 + 1, height - l.bandHeight / 4);
    long long sum = 0, n = 0;
    for (int y = by0; y < by1; ++y)
      for (int x = bx0; x < bx1; ++x, ++n) sum += value(x, y);
    // n is at least 1 because both sample spans are at least one pixel.
    const long long mean = sum / n;
    // One unclear block makes the whole read fail instead of guessing a bit. A mean at or below
    // low reads as 0.
    if (mean > low && mean < high) return std::nullopt;
    // Bits are shifted in most significant first, matching drawBlocks.
    index = static_cast<std::uint16_t>((index << 1) | (mean >= high ? 1 : 0));
  }
  return index;
}

}  // namespace

void drawSyntheticBackground(PixelBuffer& f) {
  const Layout l = layoutFor(f.width(), f.height());
  const int w = f.width();
  for (int y = 0; y < l.rampBottom; ++y) {
    std::uint8_t* row = f.mutableRow(y);
    for (int x = 0; x < w; ++x) {
      // Column 0 is black and the last column is white; a one-pixel-wide frame stays black.
      const auto v = static_cast<std::uint8_t>(w > 1 ? x * 255 / (w - 1) : 0);
      put(row + x * PixelBuffer::kBytesPerPixel, v, v, v);
    }
  }
  for (std::size_t p = 0; p < kPatches.size(); ++p) {
    const int x0 = static_cast<int>(p) * w / static_cast<int>(kPatches.size());
    const int x1 = static_cast<int>(p + 1) * w / static_cast<int>(kPatches.size());
    fillRect(f, x0, l.rampBottom, x1, l.patchBottom, kPatches[p][0], kPatches[p][1], kPatches[p][2]);
  }
  // The strip reaches to the bottom, under the block band, so a background on its own has no
  // blocks.
  fillRect(f, 0, l.patchBottom, w, f.height(), kStripGrey, kStripGrey, kStripGrey);
}

void drawSyntheticFrame(PixelBuffer& f, std::uint64_t index) {
  drawSyntheticBackground(f);
  const Layout l = layoutFor(f.width(), f.height());
  drawMoving(f, index, l);
  drawBlocks(f, index, l);
}

void drawSyntheticFrame(PixelBuffer& f, std::uint64_t index, const PixelBuffer& background) {
  // A background of another size is ignored, and the frame is drawn in full.
  if (background.width() != f.width() || background.height() != f.height()) {
    drawSyntheticFrame(f, index);
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(f.width()) * PixelBuffer::kBytesPerPixel;
  // Copies only the pixels of each row, so buffers whose rows are padded differently still match.
  for (int y = 0; y < f.height(); ++y) std::memcpy(f.mutableRow(y), background.row(y), rowBytes);
  const Layout l = layoutFor(f.width(), f.height());
  drawMoving(f, index, l);
  drawBlocks(f, index, l);
}

std::optional<std::uint16_t> readSyntheticFrameIndex(const PixelBuffer& f) {
  return readBlocks(
      f.width(), f.height(),
      [&f](int x, int y) {
        const std::uint8_t* px = f.row(y) + x * PixelBuffer::kBytesPerPixel;
        // Grey level is the mean of blue, green and red; alpha is ignored.
        return (px[0] + px[1] + px[2]) / 3;
      },
      0, 255);
}

std::optional<std::uint16_t> readSyntheticFrameIndexFromLuma(const std::uint8_t* luma, int width, int height,
                                                             std::size_t stride) {
  // A null plane reads as none.
  if (!luma) return std::nullopt;
  // Limited-range black is 16, white 235; the thresholds sit between either range's ends.
  return readBlocks(
      width, height, [&](int x, int y) { return int(luma[static_cast<std::size_t>(y) * stride + x]); }, 16, 235);
}

}  // namespace cw
