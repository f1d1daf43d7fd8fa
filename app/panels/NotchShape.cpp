/*
 * Traces the notch panel's open outline from the top-left corner, down the left side, across the
 * bottom, up the right side and back along the top.
 */
#include "app/panels/NotchShape.h"

namespace cw {

PanelPath NotchShape::path(Rect rect) const {
  const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
  const double t = topCornerRadius, b = bottomCornerRadius;
  PanelPath p;
  p.moveTo({minX, minY});
  // The flare ends t in and t down, so a top radius of 19 insets the body by 19 points on each
  // side.
  p.quadTo({minX + t, minY}, {minX + t, minY + t});
  p.lineTo({minX + t, maxY - b});
  p.quadTo({minX + t, maxY}, {minX + t + b, maxY});
  p.lineTo({maxX - t - b, maxY});
  p.quadTo({maxX - t, maxY}, {maxX - t, maxY - b});
  p.lineTo({maxX - t, minY + t});
  p.quadTo({maxX - t, minY}, {maxX, minY});
  p.lineTo({minX, minY});
  return p;  // open on purpose: a stroke ends at the top-left corner
}

}  // namespace cw
