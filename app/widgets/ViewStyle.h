// ViewStyle: the colours the panels' views share (the teleprompter views, the controls and
// recording panels), in one table so that painting code names a role instead of repeating
// literals.
//
//   RGBAColor dim = withOpacity(kWhite, kSlotDotEmptyOpacity);
#pragma once

#include "app/model/RGBAColor.h"

namespace cw {

inline constexpr RGBAColor kWhite{1, 1, 1, 1};
inline constexpr RGBAColor kClear{0, 0, 0, 0};
// Our own accent hues for the countdown, the voice button and the progress line.
inline constexpr RGBAColor kAccentOrange{1.0, 0.58, 0.0, 1};
inline constexpr RGBAColor kAccentGreen{0.2, 0.78, 0.35, 1};
// The slot dot of the slot that holds the current script.
inline constexpr RGBAColor kSlotCurrentBlue{0.59, 0.84, 1.0, 1};

// Bar gradient greys (white level, top to bottom), shared by the controls panel and both
// status bars.
inline constexpr double kBarGradientTopWhite = 0.12;
inline constexpr double kBarGradientBottomWhite = 0.26;

[[nodiscard]] constexpr RGBAColor grey(double whiteLevel) { return {whiteLevel, whiteLevel, whiteLevel, 1}; }
[[nodiscard]] constexpr RGBAColor withOpacity(RGBAColor c, double opacity) {
  c.alpha = opacity;
  return c;
}

}  // namespace cw
