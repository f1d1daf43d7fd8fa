/*
 * Converts a PanelPath into a QPainterPath by replaying each element, in order, onto a single
 * path.
 */
#include "app/widgets/qt/PanelPainterPath.h"

namespace cw {

QPainterPath toPainterPath(const PanelPath& path) {
  QPainterPath p;
  // Non-zero fill: an area stays unfilled only where the windings of its subpaths cancel out.
  p.setFillRule(Qt::WindingFill);
  for (const PathElement& e : path.elements) {
    switch (e.kind) {
      case PathElement::Kind::moveTo: p.moveTo(e.to.x, e.to.y); break;
      case PathElement::Kind::lineTo: p.lineTo(e.to.x, e.to.y); break;
      case PathElement::Kind::quadTo: p.quadTo(e.control.x, e.control.y, e.to.x, e.to.y); break;
      case PathElement::Kind::close: p.closeSubpath(); break;
    }
  }
  return p;
}

}  // namespace cw
