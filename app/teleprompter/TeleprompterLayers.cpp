/*
 * Copies the appearance settings out of the model into LayerInputs, then derives from them and the
 * view size what each layer draws. The countdown width and the eyeline hit test work on values
 * already derived.
 */
#include "app/teleprompter/TeleprompterLayers.h"

#include <algorithm>

#include "app/model/TeleprompterModel.h"

namespace cw {

LayerInputs LayerInputs::of(const TeleprompterModel& model) {
  LayerInputs in;
  in.eyelineEnabled = model.eyelineEnabled()();
  in.opacity = model.opacity()();
  in.eyelineOpacity = model.eyelineOpacity()();
  in.eyelineCameraOpacity = model.eyelineCameraOpacity()();
  in.topFadeOpacity = model.topFadeOpacity()();
  in.topFadeSize = model.topFadeSize()();
  in.bottomFadeStart = model.bottomFadeStart()();
  return in;
}

TeleprompterLayers teleprompterLayers(const LayerInputs& in, Size view) {
  TeleprompterLayers l;
  l.backgroundOpacity = in.eyelineEnabled ? 1.0 : in.opacity;
  if (in.eyelineEnabled) {
    // The picture is inset 14 points on every side. A view 20 points wide gives max(20 - 28, 0) =
    // 0 width rather than a negative one.
    l.eyelinePreview = Rect{kEyelineInset, kEyelineInset, std::max(view.width - 2 * kEyelineInset, 0.0),
                            std::max(view.height - 2 * kEyelineInset, 0.0)};
  }
  l.eyelineCameraOpacity = in.eyelineCameraOpacity;
  // The fade height is set only when both the opacity and the size are positive. A view 400 high
  // with size 0.25 gets 100 points.
  if (in.topFadeOpacity > 0 && in.topFadeSize > 0) l.topFadeHeight = view.height * in.topFadeSize;
  l.topFadeOpacity = in.topFadeOpacity;
  l.textOpacity = in.eyelineEnabled ? in.eyelineOpacity : 1.0;
  l.bottomFadeStart = in.bottomFadeStart;
  return l;
}

double countdownBarWidth(double fraction, double width) {
  double w = fraction * width;
  // A NaN or negative product gives 0, and anything wider than the strip is cut to its width.
  if (!(w >= 0)) return 0;
  return std::min(w, width);
}

bool isOnEyelinePicture(const TeleprompterLayers& layers, Point p, double coveredFrom) {
  if (!layers.eyelinePreview) return false;
  const Rect& e = *layers.eyelinePreview;
  // The bounds are half-open, and points at or below coveredFrom count as off the picture.
  return p.x >= e.x && p.x < e.x + e.width && p.y >= e.y && p.y < e.y + e.height && p.y < coveredFrom;
}

}  // namespace cw
