#include "app/capture/VideoProcessor.h"

#include <cmath>
#include <limits>

#include "app/capture/CameraEnhancementModel.h"

namespace cw {

namespace {

// A double outside the float range would be undefined to convert; NaN stays NaN.
float toFloat(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

}  // namespace

VideoProcessor::Snapshot::Snapshot(const CameraEnhancementModel& model)
    : brightness(toFloat(model.brightness()())),
      contrast(toFloat(model.contrast()())),
      saturation(toFloat(model.saturation()())),
      temperature(toFloat(model.temperature()())),
      skinSmoothing(toFloat(model.skinSmoothing()())),
      sharpening(toFloat(model.sharpening()())),
      vignette(toFloat(model.vignette()())) {}

}  // namespace cw
