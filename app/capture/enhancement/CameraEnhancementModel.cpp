/*
 * Holds the enhancement settings as published values, loads them from the preferences and writes
 * each change back under its key. Presets and values drive each other. Setting a preset applies
 * its values through the value setters, and each value setter marks the preset custom. The
 * isApplyingPreset_ flag breaks that loop: while it is set, setPreset applies nothing and
 * markCustom returns at once.
 */
#include "app/capture/enhancement/CameraEnhancementModel.h"

#include <string>

namespace cw {

// The defaults for absent keys are the neutral values: switch off, preset None, contrast and
// saturation 1, all others 0.
CameraEnhancementModel::CameraEnhancementModel(Preferences& prefs)
    : prefs_(prefs),
      isEnabled_(*this, prefs.boolValue(kCamEnabledKey).value_or(false)),
      // An unknown name gives none; the stored values are still loaded as they are.
      preset_(*this, cameraPresetFromRawValue(prefs.stringValue(kCamPresetKey).value_or("None"))
                         .value_or(CameraPreset::none)),
      brightness_(*this, prefs.doubleValue(kCamBrightnessKey).value_or(0)),
      contrast_(*this, prefs.doubleValue(kCamContrastKey).value_or(1)),
      saturation_(*this, prefs.doubleValue(kCamSaturationKey).value_or(1)),
      temperature_(*this, prefs.doubleValue(kCamTemperatureKey).value_or(0)),
      skinSmoothing_(*this, prefs.doubleValue(kCamSkinSmoothingKey).value_or(0)),
      sharpening_(*this, prefs.doubleValue(kCamSharpeningKey).value_or(0)),
      vignette_(*this, prefs.doubleValue(kCamVignetteKey).value_or(0)) {}

EnhancementValues CameraEnhancementModel::values() const {
  return EnhancementValues{brightness_(), contrast_(),   saturation_(), temperature_(),
                           skinSmoothing_(), sharpening_(), vignette_()};
}

void CameraEnhancementModel::setIsEnabled(bool v) {
  isEnabled_.assign(v);
  prefs_.setBool(kCamEnabledKey, isEnabled_());
}

void CameraEnhancementModel::setPreset(CameraPreset v) {
  preset_.assign(v);
  // The preset text is stored before its values are applied, so the preferences briefly hold the
  // new preset with the old values.
  prefs_.setString(kCamPresetKey, std::string(rawValue(preset_())));
  // When markCustom sets custom, this call still runs applyPreset. presetValues gives none for
  // custom, so no value changes: setContrast(1.3) stores 1.3 and "Custom", and nothing else.
  if (!isApplyingPreset_) applyPreset(preset_());
}

// Shared by the seven setters: publish, store the published value, then possibly turn the preset
// into custom.
void CameraEnhancementModel::setValue(Published<double>& field, const char* key, double v) {
  field.assign(v);
  prefs_.setDouble(key, field());
  markCustom();
}

void CameraEnhancementModel::setBrightness(double v) { setValue(brightness_, kCamBrightnessKey, v); }
void CameraEnhancementModel::setContrast(double v) { setValue(contrast_, kCamContrastKey, v); }
void CameraEnhancementModel::setSaturation(double v) { setValue(saturation_, kCamSaturationKey, v); }
void CameraEnhancementModel::setTemperature(double v) { setValue(temperature_, kCamTemperatureKey, v); }
void CameraEnhancementModel::setSkinSmoothing(double v) { setValue(skinSmoothing_, kCamSkinSmoothingKey, v); }
void CameraEnhancementModel::setSharpening(double v) { setValue(sharpening_, kCamSharpeningKey, v); }
void CameraEnhancementModel::setVignette(double v) { setValue(vignette_, kCamVignetteKey, v); }

void CameraEnhancementModel::applyPreset(CameraPreset preset) {
  // While the flag is set, each setter's markCustom returns at once, so the chosen preset is not
  // replaced by custom halfway through. The flag ends false whatever it was before this call.
  isApplyingPreset_ = true;
  if (auto v = presetValues(preset)) {
    setBrightness(v->brightness);
    setContrast(v->contrast);
    setSaturation(v->saturation);
    setTemperature(v->temperature);
    setSkinSmoothing(v->skinSmoothing);
    setSharpening(v->sharpening);
    setVignette(v->vignette);
  }
  isApplyingPreset_ = false;
}

void CameraEnhancementModel::markCustom() {
  if (isApplyingPreset_) return;
  // Already custom: setting custom again would only republish and restore the same text.
  if (preset_() == CameraPreset::custom) return;
  setPreset(CameraPreset::custom);
}

}  // namespace cw
