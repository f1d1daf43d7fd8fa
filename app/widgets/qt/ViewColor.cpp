/*
 * Converts RGBAColor to QColor with every component clamped to 0-1, and builds the bar's
 * top-to-bottom grey gradient.
 */
#include "app/widgets/qt/ViewColor.h"

#include <algorithm>

#include "app/widgets/ViewStyle.h"

namespace cw {
namespace {
// Clamps to 0-1; NaN fails v >= 0 and so becomes 0.
double unit(double v) { return v >= 0 ? std::min(v, 1.0) : 0.0; }
}  // namespace

QColor toQColor(const RGBAColor& c) { return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha)); }

// Both factors are clamped first, so an opacity above 1 cannot raise the colour's own alpha.
QColor toQColor(const RGBAColor& c, double opacity) { return toQColor(withOpacity(c, unit(c.alpha) * unit(opacity))); }

QLinearGradient barGradient(const QRectF& rect) {
  QLinearGradient g(rect.topLeft(), rect.bottomLeft());
  g.setColorAt(0, toQColor(grey(kBarGradientTopWhite)));
  g.setColorAt(1, toQColor(grey(kBarGradientBottomWhite)));
  return g;
}

}  // namespace cw
