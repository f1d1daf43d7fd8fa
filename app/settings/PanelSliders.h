// PanelSliders: the Panel tab's conversions between slider positions and stored values.
//
//   fadeSizeSlider(0.62) == 70                 // "Fade Size" shows 70%
//   scriptFadeSlider(0.4) == 0.65;  scriptFadeShown(0.65) == 65
//   panelWidthFor(0, W, housing) == housing + 34;  panelWidthFor(90, W, housing) == 0.65 * W
//
// Pure; any thread.
#pragma once

namespace cw {

// "Fade Size": 0-100 over topFadeSize 0.2-0.8.
[[nodiscard]] double fadeSizeSlider(double topFadeSize);
[[nodiscard]] double topFadeSizeFor(double slider);

// "Script Fade": the slider runs 0.1-0.95 as bottomFadeStart runs 0.95-0.1; shown 0-100.
[[nodiscard]] double scriptFadeSlider(double bottomFadeStart);
[[nodiscard]] double scriptFadeShown(double slider);
[[nodiscard]] double bottomFadeStartFor(double slider);

// "Width": 0-90 over housing width + 34 to 0.65 of the screen; 0 when that span is empty.
inline constexpr double kWidthSliderMax = 90;
[[nodiscard]] double widthSlider(double panelWidth, double screenWidth, double housingWidth);
[[nodiscard]] double panelWidthFor(double slider, double screenWidth, double housingWidth);

// "Height": 0-95 over 80 points to 0.95 of the screen; 0 when that span is empty.
inline constexpr double kHeightSliderMax = 95;
[[nodiscard]] double heightSlider(double panelHeight, double screenHeight);
[[nodiscard]] double panelHeightFor(double slider, double screenHeight);

}  // namespace cw
