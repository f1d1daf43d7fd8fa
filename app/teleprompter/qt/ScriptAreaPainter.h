// ScriptAreaPainter: the script text of both teleprompter views. It lays the model's script
// out (the text, " " when empty; the script font at its size, semibold; centred lines; the
// line spacing; the side padding; a 6-point top inset) only when one of those inputs or the
// block width changes, and draws it into an area moved up by the scroll offset: clipped to
// the area, opaque down to `bottomFadeStart` of the area's height and fading to clear at its
// bottom edge, at an opacity. A frame copies pre-rendered rows into a reused layer, scales
// the rows of the fade and composites the layer once.
//
//   ScriptAreaPainter script(fonts);
//   engine.setTextHeight(script.layout(model, model.notchPanelWidth()()) ? ...);
//   script.paint(painter, {area, blockX, offset, opacity, fadeStart, visibleBottom, colour});
//
// Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <string>

#include "platform/foundation/FontLookup.h"
#include "platform/ui/ResolvedFont.h"
#include "platform/ui/TextLayoutCache.h"

class QPainter;

namespace cw {

class TeleprompterModel;

class ScriptAreaPainter {
 public:
  explicit ScriptAreaPainter(const FontLookup& fonts) : fonts_(fonts) {}

  // Lays the script out for a block `blockWidth` points wide (lines wrap at that width less
  // the side padding on both sides) when an input changed; true when it did.
  bool layout(const TeleprompterModel& model, double blockWidth);
  // The measured height, top inset included; 0 before the first layout.
  [[nodiscard]] double textHeight() const { return text_.height(); }
  [[nodiscard]] const TextLayoutCache& text() const { return text_; }
  [[nodiscard]] const ResolvedFont& font() const { return font_; }

  struct Frame {
    QRectF area;                 // the script area, view coordinates
    double blockX = 0;           // the left edge of the laid-out block
    double offset = 0;           // points the text is moved up
    double opacity = 1;
    double bottomFadeStart = 1;  // share of the area's height; limited to 0-1
    double visibleBottom = 0;    // nothing is drawn below this (a bar covers it)
    QColor color;
  };
  void paint(QPainter& painter, const Frame& frame);

 private:
  const QFont& fontFor(const std::string& name, double size);

  const FontLookup& fonts_;
  TextLayoutCache text_;
  std::string fontName_;
  double fontSize_ = -1;
  bool fontResolved_ = false;
  ResolvedFont font_;
  QImage layer_;
};

}  // namespace cw
