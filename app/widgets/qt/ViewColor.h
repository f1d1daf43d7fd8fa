// ViewColor: the views' colours and the bar gradient as Qt values.
//
//   painter.fillRect(r, toQColor(withOpacity(model.panelColor()(), 0.5)));
//   painter.fillRect(strip, barGradient(strip));
#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

#include "app/model/RGBAColor.h"

namespace cw {

// Components limited to 0-1, NaN as 0.
[[nodiscard]] QColor toQColor(const RGBAColor& color);
// The colour with its own alpha multiplied by `opacity`, as an opacity modifier does.
[[nodiscard]] QColor toQColor(const RGBAColor& color, double opacity);

// Grey 0.12 at the top edge of `rect` to grey 0.26 at its bottom edge, fully opaque.
[[nodiscard]] QLinearGradient barGradient(const QRectF& rect);

}  // namespace cw
