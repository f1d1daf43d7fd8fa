// StatusBar: the decisions of the strip along the bottom of both teleprompter views: the
// time-left and reading-speed read-out, the progress line's length and the slot dots'
// colours, with the metrics both views share. The notch view's control bar is the same strip
// with other insets.
//
//   readoutLabel(script, 1200, 600, 20) == "-0:30 / 150 WPM"   // a 150-word script
//   progressBarLength(300, 1200, 456) == 100
//   slotDotColors(model.scriptSlots()(), model.script()())
//
// Pure functions; main thread in use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/RGBAColor.h"

namespace cw {

inline constexpr double kStatusBarHeight = 36;          // points
inline constexpr double kStatusBarTopSpace = 4;         // points of transparent space above the strip
inline constexpr double kProgressBarHeight = 2;         // points
inline constexpr double kProgressBarInset = 28;         // points on each side
inline constexpr double kProgressBarCornerRadius = 1;   // points
inline constexpr double kProgressBarRowSpacing = 2;     // points between the bar and the row below
inline constexpr double kSlotDotDiameter = 5;           // points
inline constexpr double kSlotDotSpacing = 5;            // points
inline constexpr double kReadoutFontSize = 9;           // points, medium weight, monospaced
inline constexpr double kReadoutFrameHeight = 24;       // points
inline constexpr double kReadoutMinimumScale = 0.75;
inline constexpr double kReadoutOpacity = 0.4;          // white
inline constexpr double kSlotDotEmptyOpacity = 0.12;    // white
inline constexpr double kSlotDotFilledOpacity = 0.4;    // white

// Shown instead of a time left too large for a whole number of seconds (a speed barely above
// 0); the reading speed is then left out.
inline constexpr std::string_view kUnknownTimeLeft = "--:--";

// Where the strip's controls sit, in points from the strip's edges.
struct StatusBarInsets {
  double resizeHandle = 0;    // each handle from its edge
  double toggleLeading = 0;   // the control-panels button from the left edge
  double readoutTrailing = 0; // the read-out from the right edge
};
// The handles sit on the panel's body (the floating panel's window is masked to its outline,
// whose body starts 14 points in, past the flare) and the control-panels button just past the
// left handle, so each corner answers over its handle's whole 44 points.
inline constexpr StatusBarInsets kPanelStatusBarInsets{14, 14 + 44, 26};
inline constexpr StatusBarInsets kNotchStatusBarInsets{20, 20 + 44, 36};

// Whole seconds needed to scroll the rest of the text at `speed` (0 without a positive
// speed); absent when the time is not finite or too large for a whole number.
[[nodiscard]] std::optional<std::int64_t> wholeSecondsLeft(double textHeight, double offset, double speed);

// "-M:SS" of the time left; empty without a measured height; kUnknownTimeLeft when the time
// is too large. 65 s give "-1:05", 3725 s "-62:05".
[[nodiscard]] std::string timeLeftText(double textHeight, double offset, double speed);

// The read-out: the time part, then " / N WPM" when a reading speed exists.
[[nodiscard]] std::string readoutLabel(std::string_view script, double textHeight, double offset, double speed);

// Position within the text, 0 to 1; 0 without a measured height.
[[nodiscard]] double progressFraction(double offset, double textHeight);
// Length of the progress line on a strip `width` points wide (insets excluded), never below 0.
[[nodiscard]] double progressBarLength(double offset, double textHeight, double width);

// Empty slot (blank after trimming): white 0.12; the slot holding exactly the script: blue;
// any other: white 0.4.
[[nodiscard]] RGBAColor slotDotColor(std::string_view slot, std::string_view script);
// The five dots for slots 0-4; a missing slot counts as empty.
[[nodiscard]] std::array<RGBAColor, 5> slotDotColors(const std::vector<std::string>& slots, std::string_view script);

}  // namespace cw
