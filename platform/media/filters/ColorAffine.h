// ColorAffine: an affine map of the three colour channels, out = matrix x (R, G, B) + offset,
// on sRGB-encoded values scaled to 0-1 (no linearisation), in double precision. The colour
// steps of the filter chain are built as ColorAffines and fused into one before a frame runs.
//
//   ColorAffine a = colorControls(0.15, 1.1, 1.15);
//   ColorAffine fused = then(a, temperatureAdaptation(6800, 6500));   // a first
//
// Pure functions; any thread.
#pragma once

#include <array>

namespace cw::filters {

struct ColorAffine {
  std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major, rows R, G, B
  std::array<double, 3> offset{0, 0, 0};
  friend bool operator==(const ColorAffine&, const ColorAffine&) = default;
};

// Luma weights of the saturation step.
inline constexpr std::array<double, 3> kSaturationLuma{0.2125, 0.7154, 0.0721};

// Saturation a, l + a (x - l) with l the luma above; then contrast c, (x - 0.5) c + 0.5; then
// brightness b, x + b.
[[nodiscard]] ColorAffine colorControls(double brightness, double contrast, double saturation);

// CIE 1960 (u, v) of the Planckian locus at `kelvin` (Krystek's approximation).
[[nodiscard]] std::array<double, 2> planckianUV(double kelvin);
// XYZ, with Y = 1, of the white at `kelvin` on the Planckian locus.
[[nodiscard]] std::array<double, 3> planckianWhiteXYZ(double kelvin);

// A Bradford adaptation from the white at `neutralKelvin` to the white at `targetKelvin`,
// conjugated with the sRGB primaries so that it applies to the raw channel values. A neutral
// above the target makes the picture warmer.
[[nodiscard]] ColorAffine temperatureAdaptation(double neutralKelvin, double targetKelvin);

// `first`, then `second`.
[[nodiscard]] ColorAffine then(const ColorAffine& first, const ColorAffine& second);

}  // namespace cw::filters
