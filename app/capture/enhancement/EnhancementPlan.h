// EnhancementPlan: which steps of the enhancement chain a snapshot of the seven values runs,
// and with what: the colour controls as set, the neutral temperature, and the filter steps the
// chain runs (colour controls and temperature fused into one colour affine). Made by
// VideoProcessor::plan.
//
//   EnhancementPlan p = VideoProcessor::plan(snapshot);
//   if (p.empty()) ...                      // the frame passes as it is
//   p.neutralTemperature == 6800.0f         // temperature 0.1
//
// Plain value; any thread.
#pragma once

#include <optional>

#include "platform/media/filters/FilterSteps.h"

namespace cw {

// The colour temperature every picture is adapted to, in kelvin.
inline constexpr float kTargetTemperature = 6500;
inline constexpr float kMinNeutralTemperature = 1500;
inline constexpr float kMaxNeutralTemperature = 12000;

struct ColorControls {
  float brightness = 0;
  float contrast = 1;
  float saturation = 1;
  friend bool operator==(const ColorControls&, const ColorControls&) = default;
};

struct EnhancementPlan {
  std::optional<ColorControls> colorControls;  // all three, when any is not neutral
  std::optional<float> neutralTemperature;     // kelvin, adapted to kTargetTemperature
  filters::FilterSteps steps;

  [[nodiscard]] bool empty() const { return steps.empty(); }
};

}  // namespace cw
