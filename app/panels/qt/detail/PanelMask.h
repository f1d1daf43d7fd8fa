// PanelMask: cuts a panel's window to its outline with the window's shape mask, so that what
// lies outside the outline (beside a flared body, the rounded corners) is neither drawn nor
// catches clicks. The outline is in the panel's own coordinates, filled with the non-zero
// rule; a mask is renewed after every placement, since it does not follow a new size.
//
//   detail::maskToOutline(*panel_, toPainterPath(FlaredPanelShape{12}.path({0, 0, 248, 36})));
//   detail::maskToFlaredShape(*panel_, FlaredPanelShape{12});        // at the panel's own size
//   detail::maskToRoundedRect(*preview_, 12);
//
// Main thread only; never blocks.
#pragma once

#include <QPainterPath>
#include <QRegion>

#include "app/panels/FlaredPanelShape.h"

namespace cw {
class PanelWindow;
}  // namespace cw

namespace cw::detail {

// The region covered by `outline` (whole pixels, non-zero fill).
[[nodiscard]] QRegion outlineRegion(const QPainterPath& outline);

void maskToOutline(PanelWindow& panel, const QPainterPath& outline);
// The shape in the rectangle of the panel's current size.
void maskToFlaredShape(PanelWindow& panel, const FlaredPanelShape& shape);
// A rectangle of the panel's current size with corners of `radius` points.
void maskToRoundedRect(PanelWindow& panel, double radius);

}  // namespace cw::detail
