/*
 * Reads or writes one of the model's seven enhancement values, chosen by EnhancementValue, so a
 * slider can be bound to a value by its enumerator alone.
 */
#include "app/capture/panel/EnhancementSliders.h"

#include "app/capture/enhancement/CameraEnhancementModel.h"

namespace cw {

double enhancementValue(const CameraEnhancementModel& model, EnhancementValue value) {
  switch (value) {
    case EnhancementValue::brightness: return model.brightness()();
    case EnhancementValue::contrast: return model.contrast()();
    case EnhancementValue::saturation: return model.saturation()();
    case EnhancementValue::temperature: return model.temperature()();
    case EnhancementValue::skinSmoothing: return model.skinSmoothing()();
    case EnhancementValue::sharpening: return model.sharpening()();
    case EnhancementValue::vignette: return model.vignette()();
  }
  // Reached only for a number outside the enumerators; it reads as the neutral 0.
  return 0;
}

// Writes go through the model's setters, so they store the value and turn the preset into custom,
// unless a preset is being applied.
void setEnhancementValue(CameraEnhancementModel& model, EnhancementValue value, double v) {
  switch (value) {
    case EnhancementValue::brightness: model.setBrightness(v); return;
    case EnhancementValue::contrast: model.setContrast(v); return;
    case EnhancementValue::saturation: model.setSaturation(v); return;
    case EnhancementValue::temperature: model.setTemperature(v); return;
    case EnhancementValue::skinSmoothing: model.setSkinSmoothing(v); return;
    case EnhancementValue::sharpening: model.setSharpening(v); return;
    // A number outside the enumerators falls through and writes nothing.
    case EnhancementValue::vignette: model.setVignette(v); return;
  }
}

}  // namespace cw
