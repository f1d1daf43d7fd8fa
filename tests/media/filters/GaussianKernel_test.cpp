/*
 * Checks the Gaussian blur helpers: gaussianRadius turns a sigma into a tap radius, and
 * gaussianHalfWeights returns radius plus one weights, centre first. The second test mirrors these
 * weights to rebuild and sum the full symmetric kernel.
 */
#include "platform/media/filters/GaussianKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace cw::filters {
namespace {

TEST(GaussianKernel, RadiusIsThreeSigmaRoundedUpWithinItsLimits) {
  // Each expected radius is three sigma rounded up, at least 1 and at most 24. For example, 0.5
  // gives 1.5 and so 2, 7.9 gives 23.7 and so 24, and 0.001 gives 1. NaN, infinity and a negative
  // sigma all expect 24.
  const struct {
    double sigma;
    int radius;
  } cases[] = {{0.5, 2},  {0.8f, 3}, {1, 3},   {2, 6},  {7.9, 24},
               {8, 24},   {100, 24}, {0.001, 1}, {std::numeric_limits<double>::quiet_NaN(), 24},
               {std::numeric_limits<double>::infinity(), 24}, {-1, 24}};
  for (const auto& c : cases) EXPECT_EQ(gaussianRadius(c.sigma), c.radius) << c.sigma;
}

TEST(GaussianKernel, WeightsFallAwayFromTheCentreAndTheFullKernelSumsToOne) {
  for (double sigma : {0.001, 0.5, 0.8, 2.0, 8.0}) {
    SCOPED_TRACE(sigma);
    const std::vector<double> w = gaussianHalfWeights(sigma);
    ASSERT_EQ(w.size(), static_cast<std::size_t>(gaussianRadius(sigma)) + 1);
    double sum = w[0];
    for (std::size_t k = 1; k < w.size(); ++k) {
      EXPECT_LE(w[k], w[k - 1]);
      EXPECT_NEAR(w[k] / w[0], std::exp(-double(k * k) / (2 * sigma * sigma)), 1e-12);
      // Every tap except the centre appears on both sides of the kernel, so it counts twice.
      sum += 2 * w[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
}

}  // namespace
}  // namespace cw::filters
