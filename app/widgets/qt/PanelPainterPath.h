// PanelPainterPath: an outline of the views' geometry as a QPainterPath, element for element
// (moves, lines, quadratic curves, closes), filled with the non-zero rule.
//
//   QPainterPath outline = toPainterPath(NotchShape{19, 24}.path({0, 0, 600, 150}));
//   painter.setClipPath(outline);
#pragma once

#include <QPainterPath>

#include "app/widgets/PanelPath.h"

namespace cw {

[[nodiscard]] QPainterPath toPainterPath(const PanelPath& path);

}  // namespace cw
