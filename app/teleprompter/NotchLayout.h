// NotchLayout: the rows of the notch teleprompter view, top to bottom: an empty band as high
// as the camera housing, the 3-point countdown strip, the script area taking what remains,
// 4 points of space and the 36-point control bar.
//
//   NotchRows rows = notchRows({600, 150}, 32);
//   rows.scriptArea.height == 75   // 150 - 32 - 43
//
// Pure geometry, points, origin at the view's top-left.
#pragma once

#include "platform/foundation/Geometry.h"

namespace cw {

inline constexpr double kNotchControlBarHeight = 36;
inline constexpr double kNotchControlBarSpace = 4;     // above the bar
inline constexpr double kNotchResizeHandleInset = 20;  // from the leading and trailing edges

struct NotchRows {
  Rect housingBand;
  Rect countdownStrip;
  Rect scriptArea;  // no height when the panel is lower than the housing plus 43
  Rect controlBar;
};

[[nodiscard]] NotchRows notchRows(Size panel, double housingHeight);

}  // namespace cw
