// FlaredPanelShape and notchOutlinePath: the outline of a panel that grows out of the top
// edge of the screen: a full-width top edge whose corners flare inward and down onto a
// narrower body with rounded bottom corners. Every corner is a quadratic curve whose control
// point is the sharp corner it replaces. The bottom radius is limited to half the body's
// width, then to half the height.
//
//   PanelPath mask = notchOutlinePath({0, 0, 600, 122}, 22, 14);   // floating teleprompter
//   PanelPath bar = FlaredPanelShape{12}.path({0, 0, 248, 36});     // controls panel
//
// Pure geometry.
#pragma once

#include "app/widgets/PanelPath.h"
#include "platform/foundation/Geometry.h"

namespace cw {

inline constexpr double kFlaredPanelFlare = 14;                 // points
inline constexpr double kTeleprompterOutlineBottomRadius = 22;  // points

// The closed outline in `rect`, drawn from the top-left corner along the top edge first.
[[nodiscard]] PanelPath notchOutlinePath(Rect rect, double bottomRadius, double flare);
// The radius actually used at the bottom corners.
[[nodiscard]] double flaredBottomRadius(Rect rect, double bottomRadius, double flare);

struct FlaredPanelShape {
  double bottomRadius = 0;  // requested; not interpolated when animated

  [[nodiscard]] PanelPath path(Rect rect) const { return notchOutlinePath(rect, bottomRadius, kFlaredPanelFlare); }
};

}  // namespace cw
