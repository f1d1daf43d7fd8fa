// QtCursorShape: the toolkit cursor for each pointer shape the views ask for.
//
//   widget->setCursor(toQtCursorShape(CursorShape::resizeBottomRight));
#pragma once

#include <Qt>

#include "app/panels/CursorShape.h"

namespace cw {

[[nodiscard]] constexpr Qt::CursorShape toQtCursorShape(CursorShape shape) {
  switch (shape) {
    case CursorShape::arrow: return Qt::ArrowCursor;
    case CursorShape::pointingHand: return Qt::PointingHandCursor;
    case CursorShape::resizeBottomLeft: return Qt::SizeBDiagCursor;   // the diagonal through bottom-left
    case CursorShape::resizeBottomRight: return Qt::SizeFDiagCursor;  // the diagonal through bottom-right
  }
  return Qt::ArrowCursor;
}

}  // namespace cw
