// CameraEnhancementModel: the picture-enhancement settings: a master switch, a named preset
// and seven adjustment values, each stored in the preferences the moment it changes.
//
// Choosing a preset fills in its seven values; moving any one value afterwards turns the
// preset into custom while keeping the others. The model does not limit the values (the
// recording panel's sliders give the ranges).
//
//   CameraEnhancementModel enhancement(prefs);
//   enhancement.setPreset(CameraPreset::studio);  // stores "Studio" and the studio values
//   enhancement.setContrast(1.3);                 // stores 1.3; the preset becomes custom
//
// Main thread only: construction, every access and teardown.
#pragma once

#include "app/capture/enhancement/CameraPreset.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Preferences.h"

namespace cw {

inline constexpr const char* kCamEnabledKey = "cw.cam.enabled";
inline constexpr const char* kCamPresetKey = "cw.cam.preset";
inline constexpr const char* kCamBrightnessKey = "cw.cam.brightness";
inline constexpr const char* kCamContrastKey = "cw.cam.contrast";
inline constexpr const char* kCamSaturationKey = "cw.cam.saturation";
inline constexpr const char* kCamTemperatureKey = "cw.cam.temperature";
inline constexpr const char* kCamSkinSmoothingKey = "cw.cam.skinSmoothing";
inline constexpr const char* kCamSharpeningKey = "cw.cam.sharpening";
inline constexpr const char* kCamVignetteKey = "cw.cam.vignette";

class CameraEnhancementModel final : public ObservableObject {
 public:
  // Reads the "cw.cam." keys (a default when absent or of another type); writes nothing and
  // applies no preset.
  explicit CameraEnhancementModel(Preferences& prefs);

  [[nodiscard]] const Published<bool>& isEnabled() const { return isEnabled_; }
  [[nodiscard]] const Published<CameraPreset>& preset() const { return preset_; }
  [[nodiscard]] const Published<double>& brightness() const { return brightness_; }
  [[nodiscard]] const Published<double>& contrast() const { return contrast_; }
  [[nodiscard]] const Published<double>& saturation() const { return saturation_; }
  [[nodiscard]] const Published<double>& temperature() const { return temperature_; }
  [[nodiscard]] const Published<double>& skinSmoothing() const { return skinSmoothing_; }
  [[nodiscard]] const Published<double>& sharpening() const { return sharpening_; }
  [[nodiscard]] const Published<double>& vignette() const { return vignette_; }
  [[nodiscard]] bool isApplyingPreset() const { return isApplyingPreset_; }
  // Held true around a run of assignments that must neither turn the preset into custom nor
  // apply the preset they set (the recording panel's reset). Not stored.
  void setIsApplyingPreset(bool v) { isApplyingPreset_ = v; }
  // The seven values as they are now.
  [[nodiscard]] EnhancementValues values() const;

  // Publish, store; the preset is not touched.
  void setIsEnabled(bool v);
  // Publish, store the raw text, then (unless a preset is being applied) applyPreset.
  void setPreset(CameraPreset v);
  // Publish, store, then markCustom.
  void setBrightness(double v);
  void setContrast(double v);
  void setSaturation(double v);
  void setTemperature(double v);
  void setSkinSmoothing(double v);
  void setSharpening(double v);
  void setVignette(double v);

  // Writes the preset's seven values in their order; custom changes nothing.
  void applyPreset(CameraPreset preset);
  // After a manual change: the preset becomes custom (unless applying, or already custom).
  void markCustom();

 private:
  void setValue(Published<double>& field, const char* key, double v);

  Preferences& prefs_;
  Published<bool> isEnabled_;
  Published<CameraPreset> preset_;
  Published<double> brightness_;
  Published<double> contrast_;
  Published<double> saturation_;
  Published<double> temperature_;
  Published<double> skinSmoothing_;
  Published<double> sharpening_;
  Published<double> vignette_;
  bool isApplyingPreset_ = false;
};

}  // namespace cw
