/*
 * Stacks the notch rows top to bottom from the housing height, giving the script area whatever
 * height remains.
 */
#include "app/teleprompter/NotchLayout.h"

#include <algorithm>

#include "app/teleprompter/TeleprompterLayers.h"

namespace cw {

NotchRows notchRows(Size panel, double housingHeight) {
  const double w = panel.width;
  const double fixed = kNotchCountdownStripHeight + kNotchControlBarSpace + kNotchControlBarHeight;
  NotchRows r;
  r.housingBand = {0, 0, w, housingHeight};
  r.countdownStrip = {0, housingHeight, w, kNotchCountdownStripHeight};
  const double scriptTop = housingHeight + kNotchCountdownStripHeight;
  // This is clamped at 0 without moving the rows below it. With housing 32 on a 50-point panel,
  // the control bar spans 39 to 75, past the bottom.
  r.scriptArea = {0, scriptTop, w, std::max(panel.height - housingHeight - fixed, 0.0)};
  r.controlBar = {0, r.scriptArea.maxY() + kNotchControlBarSpace, w, kNotchControlBarHeight};
  return r;
}

}  // namespace cw
