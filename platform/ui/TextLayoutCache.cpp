/*
 * Lays UTF-8 text out with QTextLayout, centred and wrapped at the width less both paddings, and
 * serves its pixels through bands of tiles whose height is fixed in device pixels. update rebuilds
 * the layout only when an input changed, and it invalidates every tile. copyInto sets the tile
 * size for the ratio, then walks the target region row by row. Rows outside the block become
 * transparent; the other rows are copied in runs from tiles that tile() renders on demand into a
 * least-recently-used pool. A per-copy mark lets the pool grow until it holds every tile one copy
 * needs.
 */
#include "platform/ui/TextLayoutCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace cw {
namespace {

double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }

// Device pixels for a length in points, limited so that every row index fits an int.
int devicePixels(double points, double ratio) {
  // ceil keeps a partial pixel: 100.2 points at ratio 1 gives 101, and 256 at 1.5 gives 384. The
  // !(px > 0) test also turns NaN into 0.
  double px = std::ceil(points * ratio);
  if (!(px > 0)) return 0;
  return px < std::numeric_limits<int>::max() / 4 ? static_cast<int>(px) : std::numeric_limits<int>::max() / 4;
}

QString displayText(std::string_view utf8) {
  QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // "\r\n" is replaced first so that it becomes one separator and not two. For example, "a\r\nb"
  // gives two lines, not three.
  s.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  s.replace(QChar('\r'), QChar::LineSeparator);
  s.replace(QChar('\n'), QChar::LineSeparator);
  return s;
}

}  // namespace

TextLayoutCache::TextLayoutCache() = default;
TextLayoutCache::~TextLayoutCache() = default;

bool TextLayoutCache::update(std::string_view utf8, const QFont& font, double lineSpacing, double sidePadding,
                             double width, double topInset) {
  // Inputs are normalised before the comparison, so a NaN passed again matches the stored 0
  // instead of forcing a new layout on every call.
  lineSpacing = finiteOr0(lineSpacing);
  sidePadding = std::max(finiteOr0(sidePadding), 0.0);
  width = std::clamp(finiteOr0(width), 0.0, kMaxBlockWidth);
  topInset = finiteOr0(topInset);
  if (laidOut_ && utf8 == text_ && font == font_ && lineSpacing == lineSpacing_ && sidePadding == sidePadding_ &&
      width == width_ && topInset == topInset_)
    return false;

  text_.assign(utf8);
  font_ = font;
  lineSpacing_ = lineSpacing;
  sidePadding_ = sidePadding;
  width_ = width;
  topInset_ = topInset;
  // laidOut_ makes the first call lay out even when every input equals the zero defaults.
  laidOut_ = true;

  layout_ = std::make_unique<QTextLayout>(displayText(utf8), font);
  QTextOption option(Qt::AlignHCenter);
  // A word longer than the wrap width is broken inside the word instead of running past it.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout_->setTextOption(option);
  // Width 600 with padding 45 wraps at 510; the padding comes back as the x offset when a tile is
  // drawn.
  const double wrap = std::max(width - 2 * sidePadding, 0.0);
  double y = topInset;
  std::size_t lines = 0;
  layout_->beginLayout();
  for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
    if (lines > 0) y += lineSpacing;
    line.setLeadingIncluded(true);
    line.setLineWidth(wrap);
    line.setPosition(QPointF(0, y));
    y += line.height();
    ++lines;
  }
  layout_->endLayout();
  height_ = y;
  lineCount_ = lines;
  lineHeight_ = QFontMetricsF(font).height();
  ++layoutCount_;
  // Every tile is stale now; their images stay allocated for reuse.
  dropTiles();
  return true;
}

void TextLayoutCache::dropTiles() {
  // Index -1 marks a slot as free without freeing its image.
  for (Tile& t : tiles_) t.index = -1;
}

const TextLayoutCache::Tile& TextLayoutCache::tile(long index) {
  // The clock advances on every lookup, so lastUse orders the slots by recency.
  ++useClock_;
  for (Tile& t : tiles_)
    if (t.index == index) {
      t.lastUse = useClock_;
      return t;
    }
  // Reuse the least recently used slot; the pool grows only when every slot already serves
  // the copy in progress.
  Tile* slot = nullptr;
  for (Tile& t : tiles_) {
    if (t.index == -1) {
      slot = &t;
      break;
    }
    if (!slot || t.lastUse < slot->lastUse) slot = &t;
  }
  // A least-recently-used slot touched after copyStart_ means every slot serves this copy, so a
  // new one is added. An empty pool also grows here.
  if (!slot || slot->lastUse > copyStart_) slot = &tiles_.emplace_back();

  if (slot->image.width() != tileWidthPx_ || slot->image.height() != tileHeightPx_ ||
      slot->image.format() != QImage::Format_ARGB32_Premultiplied)
    slot->image = QImage(tileWidthPx_, tileHeightPx_, QImage::Format_ARGB32_Premultiplied);
  slot->image.setDevicePixelRatio(tileRatio_);
  // The slot may hold another band's pixels, so it is cleared before antialiased glyphs are drawn
  // onto it.
  slot->image.fill(Qt::transparent);
  slot->index = index;
  slot->lastUse = useClock_;
  if (layout_) {
    // For index 3, 512-pixel tiles at ratio 2 give a top of 768 points and a height of 256.
    const double tileTop = static_cast<double>(index) * tileHeightPx_ / tileRatio_;
    const double tileHeight = tileHeightPx_ / tileRatio_;
    QPainter painter(&slot->image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(tileColor_);
    painter.translate(0, -tileTop);
    // Lines next to the tile too: their glyphs may reach into it.
    layout_->draw(&painter, QPointF(sidePadding_, 0), {},
                  QRectF(0, tileTop - lineHeight_, width_, tileHeight + 2 * lineHeight_));
  }
  ++tileRenders_;
  return *slot;
}

void TextLayoutCache::copyInto(QImage& target, QPoint blockOrigin, const QRect& region, const QColor& color,
                               double devicePixelRatio) {
  if (target.format() != QImage::Format_ARGB32_Premultiplied) return;
  const QRect area = region.intersected(target.rect());
  if (area.isEmpty()) return;
  // A ratio that is not positive or not finite counts as 1.
  const double ratio = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
  if (ratio != tileRatio_ || color != tileColor_) {
    tileRatio_ = ratio;
    tileColor_ = color;
    dropTiles();
  }
  // One tile spans the whole block width, so each band of rows needs exactly one tile. Width 600
  // at ratio 2 gives 1200 pixels; kTileHeight gives 512.
  tileWidthPx_ = std::max(devicePixels(width_, ratio), 1);
  tileHeightPx_ = std::max(devicePixels(kTileHeight, ratio), 1);
  copyStart_ = useClock_;
  // Before any layout the block has no rows, so the whole region is cleared.
  const int blockHeightPx = laidOut_ ? devicePixels(height_, ratio) : 0;

  // Columns of the area that the block covers, in block and in target coordinates.
  const long colStart = std::max<long>(area.left(), blockOrigin.x());
  // colEnd is exclusive. With area columns 0..799, origin x 100 and a tile width of 600, columns
  // 100..699 are copied and the rest are zeroed.
  const long colEnd = std::min<long>(static_cast<long>(area.right()) + 1, static_cast<long>(blockOrigin.x()) + tileWidthPx_);
  const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;

  for (int y = area.top(); y <= area.bottom();) {
    auto* row = reinterpret_cast<std::uint32_t*>(target.scanLine(y)) + area.left();
    const long blockRow = static_cast<long>(y) - blockOrigin.y();
    if (blockRow < 0 || blockRow >= blockHeightPx || colStart >= colEnd) {
      std::memset(row, 0, rowBytes);
      ++y;
      continue;
    }
    // A run of rows within one tile.
    const long index = blockRow / tileHeightPx_;
    // blockRow 1000 with 512-pixel tiles falls in tile 1, row 488; the run then ends after at most
    // 24 rows.
    const long tileRow = blockRow % tileHeightPx_;
    const long run = std::min<long>({static_cast<long>(area.bottom()) - y + 1, tileHeightPx_ - tileRow,
                                     blockHeightPx - blockRow});
    // The reference is used only within this run, because the next tile() call may grow tiles_.
    const QImage& image = tile(index).image;
    for (long r = 0; r < run; ++r, ++y) {
      auto* dst = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
      const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(static_cast<int>(tileRow + r)));
      std::memset(dst + area.left(), 0, static_cast<std::size_t>(colStart - area.left()) * 4);
      std::memcpy(dst + colStart, src + (colStart - blockOrigin.x()), static_cast<std::size_t>(colEnd - colStart) * 4);
      std::memset(dst + colEnd, 0, static_cast<std::size_t>(area.right() + 1 - colEnd) * 4);
    }
  }
}

}  // namespace cw
