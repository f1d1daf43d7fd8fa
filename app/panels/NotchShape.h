// NotchShape: the outline of the notch panel's content: inward top flares of
// `topCornerRadius` (both the inset of the body and the depth where the flare meets it) and
// bottom corners of `bottomCornerRadius`, neither limited. The top edge is drawn last, right
// to left, and the path is left open; filling treats it as closed.
//
//   NotchShape shape{19, 24};
//   PanelPath outline = shape.path({0, 0, 600, 150});
//   shape.setAnimatableData({10, 12});   // an animation interpolates both radii together
//
// Pure geometry.
#pragma once

#include <utility>

#include "app/widgets/PanelPath.h"
#include "platform/foundation/Geometry.h"

namespace cw {

inline constexpr double kNotchTopCornerRadius = 19;     // points
inline constexpr double kNotchBottomCornerRadius = 24;  // points

struct NotchShape {
  double topCornerRadius = kNotchTopCornerRadius;
  double bottomCornerRadius = kNotchBottomCornerRadius;

  [[nodiscard]] PanelPath path(Rect rect) const;

  // (top, bottom): what an animation interpolates.
  [[nodiscard]] std::pair<double, double> animatableData() const { return {topCornerRadius, bottomCornerRadius}; }
  void setAnimatableData(std::pair<double, double> radii) {
    topCornerRadius = radii.first;
    bottomCornerRadius = radii.second;
  }
  friend bool operator==(const NotchShape&, const NotchShape&) = default;
};

}  // namespace cw
