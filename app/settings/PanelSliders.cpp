#include "app/settings/PanelSliders.h"

#include <algorithm>
#include <cmath>

#include "app/model/TeleprompterModel.h"

namespace cw {

double fadeSizeSlider(double topFadeSize) { return (topFadeSize - 0.2) / 0.6 * 100; }
double topFadeSizeFor(double slider) { return slider / 100 * 0.6 + 0.2; }

namespace {

constexpr double kScriptFadeLow = 0.1;
constexpr double kScriptFadeHigh = 0.95;

// The range turned end for end, its ends exact (1.05 - 0.1 is 0.9500000000000001 in binary);
// a value beyond an end gives the other end, as the mirror does, and NaN the high end.
double mirroredScriptFade(double v) {
  if (!(v > kScriptFadeLow)) return kScriptFadeHigh;
  if (v >= kScriptFadeHigh) return kScriptFadeLow;
  return kScriptFadeLow + kScriptFadeHigh - v;
}

}  // namespace

double scriptFadeSlider(double bottomFadeStart) { return mirroredScriptFade(bottomFadeStart); }
double scriptFadeShown(double slider) {
  // Clamped: a value stored a hair beyond an end (by older builds) must not read "-0%".
  const double s = std::isnan(slider) ? kScriptFadeLow : std::clamp(slider, kScriptFadeLow, kScriptFadeHigh);
  return (s - kScriptFadeLow) / (kScriptFadeHigh - kScriptFadeLow) * 100;
}
double bottomFadeStartFor(double slider) { return mirroredScriptFade(slider); }

double widthSlider(double panelWidth, double screenWidth, double housingWidth) {
  const double minW = housingWidth + kPanelWidthOverHousing;
  const double span = kPanelWidthMaxFraction * screenWidth - minW;
  if (!(span > 0)) return 0;
  return (panelWidth - minW) / span * kWidthSliderMax;
}

// No guard on the span: the model's width clamp settles a narrow screen at the minimum.
double panelWidthFor(double slider, double screenWidth, double housingWidth) {
  const double minW = housingWidth + kPanelWidthOverHousing;
  return minW + slider / kWidthSliderMax * (kPanelWidthMaxFraction * screenWidth - minW);
}

double heightSlider(double panelHeight, double screenHeight) {
  const double span = kPanelHeightMaxFraction * screenHeight - kPanelHeightMin;
  if (!(span > 0)) return 0;
  return (panelHeight - kPanelHeightMin) / span * kHeightSliderMax;
}

double panelHeightFor(double slider, double screenHeight) {
  return slider / kHeightSliderMax * (kPanelHeightMaxFraction * screenHeight - kPanelHeightMin) + kPanelHeightMin;
}

}  // namespace cw
