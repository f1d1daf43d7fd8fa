// TeleprompterLayers: the layers behind and over the script that both teleprompter views
// draw, decided from the appearance settings and the view's size: the background's opacity,
// the eyeline camera picture, the top fade, the script's opacity and bottom fade, and the
// countdown bar.
//
//   auto layers = teleprompterLayers(LayerInputs::of(model), {W, H});
//   if (layers.eyelinePreview) drawCamera(*layers.eyelinePreview, layers.eyelineCameraOpacity);
//
// Pure decisions.
#pragma once

#include <optional>

#include "platform/foundation/Geometry.h"

namespace cw {

class TeleprompterModel;

inline constexpr double kEyelineInset = 14;        // points on every side
inline constexpr double kEyelineCornerRadius = 8;  // points, continuous corners
inline constexpr double kPanelCountdownBarHeight = 5;  // points, along the panel's top edge
inline constexpr double kNotchCountdownStripHeight = 3;

struct LayerInputs {
  bool eyelineEnabled = false;
  double opacity = 1;
  double eyelineOpacity = 1;
  double eyelineCameraOpacity = 1;
  double topFadeOpacity = 0;
  double topFadeSize = 0;
  double bottomFadeStart = 1;

  [[nodiscard]] static LayerInputs of(const TeleprompterModel& model);
};

struct TeleprompterLayers {
  double backgroundOpacity = 1;          // the panel colour, filled into the outline
  std::optional<Rect> eyelinePreview;    // with the eyeline on
  double eyelineCameraOpacity = 1;
  std::optional<double> topFadeHeight;   // points from the top: panel colour at topFadeOpacity to clear
  double topFadeOpacity = 0;
  double textOpacity = 1;                // the script area
  double bottomFadeStart = 1;            // text opaque down to this share of its area, clear at the bottom
};

[[nodiscard]] TeleprompterLayers teleprompterLayers(const LayerInputs& in, Size view);

// True when `p` lies on the eyeline picture as drawn (its rounded corners included), above
// `coveredFrom` (where a strip over the picture starts); false without the eyeline.
[[nodiscard]] bool isOnEyelinePicture(const TeleprompterLayers& layers, Point p, double coveredFrom);

// The countdown bar's width on a strip `width` wide. A share above 1 (the delay lowered
// during the countdown) is cut off at the strip's end, as the outline would cut it.
[[nodiscard]] double countdownBarWidth(double fraction, double width);

}  // namespace cw
