#include "app/settings/PanelSliders.h"

#include "app/model/TeleprompterModel.h"

namespace cw {

double fadeSizeSlider(double topFadeSize) { return (topFadeSize - 0.2) / 0.6 * 100; }
double topFadeSizeFor(double slider) { return slider / 100 * 0.6 + 0.2; }

double scriptFadeSlider(double bottomFadeStart) { return 1.05 - bottomFadeStart; }
double scriptFadeShown(double slider) { return (slider - 0.1) / 0.85 * 100; }
double bottomFadeStartFor(double slider) { return 1.05 - slider; }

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
