/*
 * Traces the flared panel outline and computes the bottom-corner radius that the outline actually
 * uses.
 */
#include "app/panels/FlaredPanelShape.h"

#include <algorithm>

namespace cw {

// Example: a 60-by-30 rect with flare 14 leaves a 32-point body, so a request of 22 becomes
// min(16, 22) = 16, and then min(15, 16) = 15 from half the height.
double flaredBottomRadius(Rect rect, double bottomRadius, double flare) {
  double left = rect.minX() + flare;
  double right = rect.maxX() - flare;
  double a = std::min((right - left) / 2, bottomRadius);
  return std::min((rect.maxY() - rect.minY()) / 2, a);
}

PanelPath notchOutlinePath(Rect rect, double bottomRadius, double flare) {
  const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
  const double left = minX + flare;
  const double right = maxX - flare;
  const double rb = flaredBottomRadius(rect, bottomRadius, flare);
  PanelPath p;
  p.moveTo({minX, minY});
  p.lineTo({maxX, minY});
  p.quadTo({right, minY}, {right, minY + flare});
  p.lineTo({right, maxY - rb});
  p.quadTo({right, maxY}, {right - rb, maxY});
  p.lineTo({left + rb, maxY});
  p.quadTo({left, maxY}, {left, maxY - rb});
  p.lineTo({left, minY + flare});
  // Returns to the start point, and close() then seals the outline.
  p.quadTo({left, minY}, {minX, minY});
  p.close();
  return p;
}

}  // namespace cw
