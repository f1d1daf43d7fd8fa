/*
 * Tests ColorAffine, a row-major 3x3 matrix plus an offset applied to RGB triples. It covers
 * colorControls, temperatureAdaptation between two Planckian whites, planckianWhiteXYZ, and then,
 * which composes two affines. The helper mapped applies an affine directly, so each result is
 * compared with a formula worked out in the test.
 */
#include "platform/media/filters/ColorAffine.h"

#include <gtest/gtest.h>

namespace cw::filters {
namespace {

// Row r of the matrix is entries 3r to 3r + 2, plus offset[r].
std::array<double, 3> mapped(const ColorAffine& a, const std::array<double, 3>& v) {
  std::array<double, 3> out{};
  for (int r = 0; r < 3; ++r)
    out[r] = a.matrix[3 * r] * v[0] + a.matrix[3 * r + 1] * v[1] + a.matrix[3 * r + 2] * v[2] + a.offset[r];
  return out;
}

TEST(ColorAffine, ColourControlsAreSaturationThenContrastThenBrightness) {
  const ColorAffine a = colorControls(0.1, 1.5, 0.4);
  for (const auto& v : {std::array<double, 3>{0.2, 0.6, 0.9}, std::array<double, 3>{1, 0, 0}}) {
    // The expected value pulls each channel toward the luma l by 0.4, scales by 1.5 about 0.5 and
    // adds 0.1. So the arguments are brightness, contrast and saturation, applied in the reverse
    // order.
    const double l = 0.2125 * v[0] + 0.7154 * v[1] + 0.0721 * v[2];
    const auto got = mapped(a, v);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], (l + 0.4 * (v[c] - l) - 0.5) * 1.5 + 0.5 + 0.1, 1e-12);
  }
  // Zero brightness, unit contrast and full saturation must equal a default-constructed
  // ColorAffine.
  EXPECT_EQ(colorControls(0, 1, 1), ColorAffine{});
}

// Worked out apart from the same formulas (Krystek, Bradford, the sRGB primaries).
TEST(ColorAffine, TemperatureAdaptationMatchesTheWorkedMatrices) {
  const struct {
    double neutral;
    std::array<double, 9> matrix;
  } cases[] = {
      {8000, {1.037127266, 0.052022409, 0.008429565, -0.002478543, 0.990001911, 0.002913274, -0.003806770,
              -0.013457693, 0.851649257}},
      {5000, {0.941586102, -0.090831751, -0.016416567, 0.004299446, 1.023680224, -0.006032543, 0.007587217,
              0.027364843, 1.308642016}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.neutral);
    // The neutral temperature comes first and 6500 second; the result has no offset.
    const ColorAffine a = temperatureAdaptation(c.neutral, 6500);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.matrix[i], c.matrix[i], 2e-9) << i;
    for (double o : a.offset) EXPECT_EQ(o, 0);
  }
  const ColorAffine same = temperatureAdaptation(6500, 6500);
  // i % 4 == 0 picks indices 0, 4 and 8, the diagonal, so equal temperatures must give the
  // identity.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(same.matrix[i], i % 4 == 0 ? 1 : 0, 1e-12);
}

TEST(ColorAffine, PlanckianWhiteHasUnitLuminance) {
  const auto w = planckianWhiteXYZ(6500);
  EXPECT_NEAR(w[0], 0.96912396, 1e-7);
  // Y is compared exactly because the white is scaled to unit luminance.
  EXPECT_EQ(w[1], 1);
  EXPECT_NEAR(w[2], 1.12184354, 1e-7);
}

TEST(ColorAffine, ThenAppliesTheFirstBeforeTheSecond) {
  const ColorAffine first = colorControls(0.2, 1.3, 0.5);
  const ColorAffine second = temperatureAdaptation(9000, 6500);
  const std::array<double, 3> v{0.3, 0.7, 0.1};
  // then(first, second) must equal applying first and then second to the triple.
  const auto expected = mapped(second, mapped(first, v));
  const auto got = mapped(then(first, second), v);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 1e-12);
}

}  // namespace
}  // namespace cw::filters
