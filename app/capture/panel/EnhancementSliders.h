// EnhancementSliders: the recording panel's seven mini-sliders left to right, each with its
// label, the enhancement value it moves and its range, and the reading and writing of that
// value. Writing goes through the model's storing setter, so the value is stored and the
// preset turns custom.
//
//   for (const EnhancementSlider& s : kEnhancementSliders)
//     draw(s.label, s.scale.fill(enhancementValue(model, s.value)));
//   setEnhancementValue(model, EnhancementValue::contrast, 1.2);
//
// Main thread only (the model's thread).
#pragma once

#include <array>

#include "app/capture/panel/CompactSliderScale.h"

namespace cw {

class CameraEnhancementModel;

enum class EnhancementValue { brightness, contrast, saturation, temperature, skinSmoothing, sharpening, vignette };

struct EnhancementSlider {
  const char* label;
  EnhancementValue value;
  CompactSliderScale scale;
};

inline constexpr std::array<EnhancementSlider, 7> kEnhancementSliders{{
    {"B", EnhancementValue::brightness, {-0.5, 0.5}},
    {"C", EnhancementValue::contrast, {0.5, 1.5}},
    {"S", EnhancementValue::saturation, {0.0, 2.0}},
    {"T", EnhancementValue::temperature, {-0.5, 0.5}},
    {"SS", EnhancementValue::skinSmoothing, {0, 1}},
    {"Sh", EnhancementValue::sharpening, {0, 1}},
    {"V", EnhancementValue::vignette, {0, 1}},
}};

[[nodiscard]] double enhancementValue(const CameraEnhancementModel& model, EnhancementValue value);
void setEnhancementValue(CameraEnhancementModel& model, EnhancementValue value, double v);

}  // namespace cw
