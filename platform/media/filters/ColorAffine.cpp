/*
 * Builds the affine colour steps and composes them into one. colorControls folds saturation,
 * contrast and brightness into a single matrix and offset. temperatureAdaptation scales the
 * Bradford cone responses from one Planckian white to another, then carries that scaling back to
 * raw sRGB channels through the sRGB-to-XYZ matrix. Small row-major 3x3 helpers serve both
 * builders.
 */
#include "platform/media/filters/ColorAffine.h"

namespace cw::filters {

namespace {

using Matrix3 = std::array<double, 9>;

// Bradford matrix: XYZ to the cone-like space where the white scaling is done.
constexpr Matrix3 kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
// sRGB primaries with the D65 white: raw RGB to XYZ.
constexpr Matrix3 kSrgbToXyz{0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};

// Gives a·b, so applying the result equals applying b first, then a.
Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
  return out;
}

std::array<double, 3> apply(const Matrix3& m, const std::array<double, 3>& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// By the adjugate; the two matrices inverted here are far from singular.
Matrix3 inverse(const Matrix3& m) {
  const Matrix3 adj{m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                    m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                    m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  // Determinant by expanding along the first row, using the adjugate's first column as cofactors.
  const double det = m[0] * adj[0] + m[1] * adj[3] + m[2] * adj[6];
  Matrix3 out{};
  for (int i = 0; i < 9; ++i) out[i] = adj[i] / det;
  return out;
}

}  // namespace

ColorAffine colorControls(double brightness, double contrast, double saturation) {
  ColorAffine a;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Saturation 1 gives the identity, and 0 makes each row the luma weights (grey). At 1.15 the
      // red diagonal is 1.15 - 0.15 x 0.2125 = 1.118.
      const double sat = (r == c ? saturation : 0) + (1 - saturation) * kSaturationLuma[c];
      a.matrix[r * 3 + c] = contrast * sat;
    }
    // With contrast 1.1 and brightness 0.15: 0.5 - 0.55 + 0.15 = 0.1.
    a.offset[r] = 0.5 - 0.5 * contrast + brightness;
  }
  return a;
}

std::array<double, 2> planckianUV(double t) {
  const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) /
                   (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
  const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) /
                   (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
  return {u, v};
}

std::array<double, 3> planckianWhiteXYZ(double kelvin) {
  const auto [u, v] = planckianUV(kelvin);
  // CIE 1960 (u, v) to chromaticity (x, y); then xyY with Y = 1 to XYZ.
  const double den = 2 * u - 8 * v + 4;
  const double x = 3 * u / den;
  const double y = 2 * v / den;
  return {x / y, 1, (1 - x - y) / y};
}

ColorAffine temperatureAdaptation(double neutralKelvin, double targetKelvin) {
  const auto from = apply(kBradford, planckianWhiteXYZ(neutralKelvin));
  const auto to = apply(kBradford, planckianWhiteXYZ(targetKelvin));
  // Per-cone ratios, so the neutral white maps exactly onto the target white.
  const Matrix3 scale{to[0] / from[0], 0, 0, 0, to[1] / from[1], 0, 0, 0, to[2] / from[2]};
  const Matrix3 xyz = multiply(inverse(kBradford), multiply(scale, kBradford));
  ColorAffine a;
  // Only the matrix is set: the offset stays zero, so black stays black.
  a.matrix = multiply(inverse(kSrgbToXyz), multiply(xyz, kSrgbToXyz));
  return a;
}

ColorAffine then(const ColorAffine& first, const ColorAffine& second) {
  ColorAffine out;
  out.matrix = multiply(second.matrix, first.matrix);
  // second(M1 x + o1) = M2 M1 x + (M2 o1 + o2).
  const auto moved = apply(second.matrix, first.offset);
  for (int i = 0; i < 3; ++i) out.offset[i] = moved[i] + second.offset[i];
  return out;
}

}  // namespace cw::filters
