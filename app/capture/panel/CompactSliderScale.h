// CompactSliderScale: the maths of the recording panel's vertical mini-slider over a closed
// range: where a value stands (unclamped, for the value text), how far the fill reaches
// (clamped), the value a pointer height picks, and the knob's size and lift. Heights are
// measured in the track area, whose top gives the upper bound and whose bottom the lower.
//
//   CompactSliderScale brightness{-0.5, 0.5};
//   brightness.valueAt(20, 80) == 0.25;      // a quarter of the way down
//   brightness.valueText(0.25) == "75";
//   brightness.fill(0.9) == 1;               // beyond the range: a full fill
//
// Pure; any thread.
#pragma once

#include <optional>
#include <string>

namespace cw {

// The column: label, 3 points, the track area, 3 points, the value text.
inline constexpr double kSliderLabelPoints = 8;         // bold, monospaced, white at 50 %
inline constexpr double kSliderLabelOpacity = 0.5;
inline constexpr double kSliderLabelHeight = 10;        // points, one line
inline constexpr double kSliderValuePoints = 7;         // medium, monospaced, white at 35 %
inline constexpr double kSliderValueOpacity = 0.35;
inline constexpr double kSliderValueHeight = 9;         // points, one line
inline constexpr double kSliderColumnSpacing = 3;       // points
inline constexpr double kCompactSliderHeight = 80;      // points, the track area
inline constexpr double kSliderColumnHeight =
    kSliderLabelHeight + kSliderColumnSpacing + kCompactSliderHeight + kSliderColumnSpacing + kSliderValueHeight;
// The track and its fill: 4 points wide, corner radius 2.
inline constexpr double kSliderTrackWidth = 4;
inline constexpr double kSliderTrackCornerRadius = 2;
inline constexpr double kSliderTrackOpacity = 0.1;      // white
inline constexpr double kSliderFillOpacity = 0.45;      // white
// The knob: a white circle with a shadow of black at 40 %, radius 2, 1 point down.
inline constexpr double kSliderKnobDiameter = 8;        // points
inline constexpr double kSliderKnobActiveDiameter = 10; // points, hovered or dragged
inline constexpr double kSliderKnobShadowOpacity = 0.4;
inline constexpr double kSliderKnobShadowRadius = 2;    // points
inline constexpr double kSliderKnobShadowOffset = 1;    // points down
// The knob stands on the bottom, lifted by the fill's height less this.
inline constexpr double kSliderKnobLiftCut = 4;         // points

struct CompactSliderScale {
  double lower = 0;
  double upper = 1;

  // (value - lower) / (upper - lower), not clamped; 0 for an empty range.
  [[nodiscard]] double position(double value) const;
  // The position clamped to 0...1; NaN gives 0.
  [[nodiscard]] double fill(double value) const;
  // The position in per cent written "%.0f", no percent sign, not clamped.
  [[nodiscard]] std::string valueText(double value) const;
  // The value for a pointer `y` points below the top of a track area `height` high: the top
  // edge and above give the upper bound, the bottom edge and below the lower. None when the
  // height is not positive or either number is not finite.
  [[nodiscard]] std::optional<double> valueAt(double y, double height) const;

  // The fill's height in a track area `height` high.
  [[nodiscard]] double fillHeight(double value, double height) const { return height * fill(value); }
  // How far the knob is moved up from standing on the bottom: the fill's height less 4, so
  // that the centre of the 8-point knob lies at the fill's top.
  [[nodiscard]] double knobLift(double value, double height) const { return fillHeight(value, height) - kSliderKnobLiftCut; }
  [[nodiscard]] static double knobDiameter(bool isHoveringOrDragging) {
    return isHoveringOrDragging ? kSliderKnobActiveDiameter : kSliderKnobDiameter;
  }
};

}  // namespace cw
