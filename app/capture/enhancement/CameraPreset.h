// CameraPreset: a named set of the seven enhancement values, stored by its raw text.
//
//   cameraPresetFromRawValue("Studio") == CameraPreset::studio
//   presetValues(CameraPreset::natural)->skinSmoothing == 0.25
//   presetValues(CameraPreset::custom) == std::nullopt   // custom keeps the values
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace cw {

enum class CameraPreset { none, natural, studio, custom };

inline constexpr std::array<CameraPreset, 4> kAllCameraPresets{CameraPreset::none, CameraPreset::natural,
                                                               CameraPreset::studio, CameraPreset::custom};

[[nodiscard]] constexpr std::string_view rawValue(CameraPreset preset) {
  switch (preset) {
    case CameraPreset::none: return "None";
    case CameraPreset::natural: return "Natural";
    case CameraPreset::studio: return "Studio";
    case CameraPreset::custom: return "Custom";
  }
  return "None";
}

// Exact and case-sensitive.
[[nodiscard]] constexpr std::optional<CameraPreset> cameraPresetFromRawValue(std::string_view text) {
  for (CameraPreset p : kAllCameraPresets)
    if (rawValue(p) == text) return p;
  return std::nullopt;
}

// The seven adjustments in their fixed order. Neutral: 0, except contrast and saturation at 1.
struct EnhancementValues {
  double brightness = 0;
  double contrast = 1;
  double saturation = 1;
  double temperature = 0;
  double skinSmoothing = 0;
  double sharpening = 0;
  double vignette = 0;
  friend bool operator==(const EnhancementValues&, const EnhancementValues&) = default;
};

// The values a preset writes; none for custom, which leaves the values as they are.
// No preset sets a vignette.
[[nodiscard]] constexpr std::optional<EnhancementValues> presetValues(CameraPreset preset) {
  switch (preset) {
    case CameraPreset::none: return EnhancementValues{0, 1.0, 1.0, 0, 0, 0, 0};
    case CameraPreset::natural: return EnhancementValues{0.05, 1.03, 1.05, 0.02, 0.25, 0.1, 0};
    case CameraPreset::studio: return EnhancementValues{0.15, 1.1, 1.15, 0.1, 0.4, 0.25, 0};
    case CameraPreset::custom: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace cw
