#include "app/teleprompter/qt/ScriptAreaPainter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/model/TeleprompterModel.h"
#include "app/teleprompter/ScriptText.h"
#include "app/teleprompter/ScrollEngine.h"

namespace cw {
namespace {

// Premultiplied pixels times a/256 (a at most 256). Every row of the layer when the text is
// not opaque (the eyeline's text opacity), so four pixels at a time where the processor can:
// a channel times a fits 16 bits, so the 16-bit lanes give the same bytes as the plain form.
void scaleRow(std::uint32_t* p, int n, std::uint32_t a) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i factor = _mm_set1_epi16(static_cast<short>(a));
  const __m128i low = _mm_set1_epi16(0x00ff);
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xff00));
  for (; i + 4 <= n; i += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i even = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(c, low), factor), 8);
    const __m128i odd = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(c, 8), factor), high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_or_si128(even, odd));
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t c = p[i];
    p[i] = ((((c & 0x00ff00ffu) * a) >> 8) & 0x00ff00ffu) | ((((c >> 8) & 0x00ff00ffu) * a) & 0xff00ff00u);
  }
}

int devicePx(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9)));
}

}  // namespace

const QFont& ScriptAreaPainter::fontFor(const std::string& name, double size) {
  if (!fontResolved_ || name != fontName_ || !(size == fontSize_)) {
    const ScriptFont rule = scriptFont(name, size);
    // There is no rounded design of the system font here: the plain system font.
    font_ = rule.isSystem ? ResolvedFont{systemFontAt(rule.pointSize, QFont::DemiBold), true}
                          : namedFontAt(rule.family, rule.pointSize, QFont::DemiBold, fonts_);
    fontName_ = name;
    fontSize_ = size;
    fontResolved_ = true;
  }
  return font_.font;
}

bool ScriptAreaPainter::layout(const TeleprompterModel& model, double blockWidth) {
  const QFont& font = fontFor(model.fontName()(), model.fontSize()());
  return text_.update(scriptDisplayText(model.script()()), font, model.lineSpacing()(), model.sidePadding()(),
                      blockWidth, kScriptTopInset);
}

void ScriptAreaPainter::paint(QPainter& painter, const Frame& f) {
  const double bottom = std::min(f.area.bottom(), f.visibleBottom);
  if (!(f.area.width() > 0) || !(bottom > f.area.top())) return;

  // Everything below happens in device pixels of the painter's target.
  const QTransform t = painter.deviceTransform();
  const double sx = t.m11(), sy = t.m22();
  if (!(sx > 0) || !(sy > 0)) return;
  const QRect device(QPoint(devicePx(f.area.left() * sx + t.dx()), devicePx(f.area.top() * sy + t.dy())),
                     QPoint(devicePx(f.area.right() * sx + t.dx()) - 1, devicePx(bottom * sy + t.dy()) - 1));
  if (device.isEmpty()) return;
  if (layer_.size() != device.size()) layer_ = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);

  const QPoint blockOrigin(devicePx(f.blockX * sx + t.dx()) - device.left(),
                           devicePx((f.area.top() - f.offset) * sy + t.dy()) - device.top());
  text_.copyInto(layer_, blockOrigin, layer_.rect(), f.color, sy);

  // The bottom fade and the opacity, row by row.
  const double opacity = std::clamp(std::isfinite(f.opacity) ? f.opacity : 0.0, 0.0, 1.0);
  const double fadeStart = f.area.top() + ScrollEngine::clampInto(f.bottomFadeStart, 1) * f.area.height();
  const double fadeEnd = f.area.bottom();
  for (int r = 0; r < layer_.height(); ++r) {
    const double y = (device.top() + r + 0.5 - t.dy()) / sy;
    double mask = 1;
    if (y > fadeStart && fadeEnd > fadeStart) mask = std::clamp((fadeEnd - y) / (fadeEnd - fadeStart), 0.0, 1.0);
    const auto a = static_cast<std::uint32_t>(std::lround(mask * opacity * 256));
    if (a >= 256) continue;
    scaleRow(reinterpret_cast<std::uint32_t*>(layer_.scanLine(r)), layer_.width(), a);
  }

  painter.save();
  painter.setClipRect(f.area, Qt::IntersectClip);
  painter.drawImage(t.inverted().mapRect(QRectF(device)), layer_);
  painter.restore();
}

}  // namespace cw
