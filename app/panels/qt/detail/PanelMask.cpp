/*
 * Turns outline paths into window mask regions. The flared and rounded helpers build their path at
 * the window's current frame size and hand it to maskToOutline.
 */
#include "app/panels/qt/detail/PanelMask.h"

#include "app/widgets/qt/PanelPainterPath.h"
#include "platform/ui/PanelWindow.h"

namespace cw::detail {

QRegion outlineRegion(const QPainterPath& outline) {
  // Curves are flattened to a polygon and rounded to whole pixels.
  return QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill);
}

void maskToOutline(PanelWindow& panel, const QPainterPath& outline) { panel.setMask(outlineRegion(outline)); }

void maskToFlaredShape(PanelWindow& panel, const FlaredPanelShape& shape) {
  // The window's own size: its edges were rounded to whole pixels.
  const Rect f = panel.frame();
  maskToOutline(panel, toPainterPath(shape.path({0, 0, f.width, f.height})));
}

void maskToRoundedRect(PanelWindow& panel, double radius) {
  const Rect f = panel.frame();
  QPainterPath outline;
  // This matches the winding fill of the region.
  outline.setFillRule(Qt::WindingFill);
  outline.addRoundedRect(QRectF(0, 0, f.width, f.height), radius, radius);
  maskToOutline(panel, outline);
}

}  // namespace cw::detail
