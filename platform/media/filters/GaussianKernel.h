// GaussianKernel: the weights of the filter chain's Gaussian blur of deviation sigma:
// exp(-k^2 / (2 sigma^2)) for k in -r...r, r = ceil(3 sigma), normalised to sum 1. The blur is
// separable (rows, then columns, with the same weights) and replicates the edge pixels.
//
//   std::vector<double> w = gaussianHalfWeights(0.8);   // w[0] centre ... w[3]; w.size() == 4
//
// Pure functions; any thread.
#pragma once

#include <vector>

namespace cw::filters {

// The largest deviation the chain blurs with, in pixels: r stays within 24.
inline constexpr double kMaxBlurSigma = 8;
inline constexpr int kMaxBlurRadius = 24;

// ceil(3 sigma), at least 1, for sigma in (0, kMaxBlurSigma]; larger or non-finite values are
// taken as kMaxBlurSigma.
[[nodiscard]] int gaussianRadius(double sigma);
// The weights for k = 0...r (the other half mirrors them), of the kernel normalised to sum 1;
// sigma as for gaussianRadius.
[[nodiscard]] std::vector<double> gaussianHalfWeights(double sigma);

}  // namespace cw::filters
