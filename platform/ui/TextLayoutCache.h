// TextLayoutCache: a block of wrapped text with every line centred, laid out once per change
// of its inputs (text, font and size, line spacing, side padding, width, top inset) and drawn
// from pre-rendered tiles, so a frame of scrolling text only copies pixels. Tiles are rendered
// on first use at the device-pixel ratio asked for and kept in a small pool that is reused as
// the text scrolls, so frames at a steady size allocate nothing.
//
//   TextLayoutCache text;
//   text.update(script, font, /*lineSpacing=*/10, /*sidePadding=*/45, /*width=*/600, /*topInset=*/6);
//   double h = text.height();                         // top inset included
//   text.copyInto(layer, {0, -offsetPx}, layer.rect(), Qt::white, 2.0);
//
// Line breaks: "\n", "\r\n" and "\r" each end a line; a trailing break adds an empty line.
// Inputs that are not finite count as 0; the width is limited to kMaxBlockWidth.
// Main thread only (QTextLayout, QPainter); never blocks.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTextLayout;

namespace cw {

class TextLayoutCache {
 public:
  static constexpr double kTileHeight = 256;       // points per tile
  static constexpr double kMaxBlockWidth = 16384;  // points

  TextLayoutCache();
  ~TextLayoutCache();
  TextLayoutCache(const TextLayoutCache&) = delete;
  TextLayoutCache& operator=(const TextLayoutCache&) = delete;

  // Lays the text out again when any input differs from the last layout; true when it did.
  // Lines wrap at width - 2 x sidePadding (a negative padding counts as 0).
  bool update(std::string_view utf8, const QFont& font, double lineSpacing, double sidePadding, double width,
              double topInset);

  // Top inset, the lines and the spacing between them, in points; 0 before any layout.
  [[nodiscard]] double height() const { return height_; }
  [[nodiscard]] double width() const { return width_; }
  [[nodiscard]] std::size_t lineCount() const { return lineCount_; }
  [[nodiscard]] std::uint64_t layoutCount() const { return layoutCount_; }
  [[nodiscard]] std::uint64_t tileRenderCount() const { return tileRenders_; }
  [[nodiscard]] std::size_t tilePoolSize() const { return tiles_.size(); }

  // Every pixel of `region` (device pixels of `target`, an ARGB32 premultiplied image)
  // becomes the block's pixel there, the block's top-left corner lying at `blockOrigin`
  // (device pixels); outside the block the pixels become transparent. The text is drawn in
  // `color` at `devicePixelRatio` device pixels per point.
  void copyInto(QImage& target, QPoint blockOrigin, const QRect& region, const QColor& color, double devicePixelRatio);

 private:
  struct Tile {
    long index = -1;
    QImage image;
    std::uint64_t lastUse = 0;
  };
  const Tile& tile(long index);
  void dropTiles();

  // Inputs of the last layout.
  std::string text_;
  QFont font_;
  double lineSpacing_ = 0, sidePadding_ = 0, width_ = 0, topInset_ = 0;
  bool laidOut_ = false;

  std::unique_ptr<QTextLayout> layout_;
  double height_ = 0;
  double lineHeight_ = 0;  // the font's, for glyphs that reach past their line
  std::size_t lineCount_ = 0;
  std::uint64_t layoutCount_ = 0;

  // Tiles for the colour and ratio they were rendered with.
  std::vector<Tile> tiles_;
  QColor tileColor_;
  double tileRatio_ = 0;
  int tileWidthPx_ = 0, tileHeightPx_ = 0;
  std::uint64_t useClock_ = 0;
  std::uint64_t copyStart_ = 0;  // useClock_ when the copy in progress began
  std::uint64_t tileRenders_ = 0;
};

}  // namespace cw
