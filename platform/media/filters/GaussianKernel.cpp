/*
 * Computes the blur radius and the mirrored half of a normalised Gaussian kernel. Both functions
 * cap sigma the same way, so the weights vector has gaussianRadius(sigma) + 1 entries.
 */
#include "platform/media/filters/GaussianKernel.h"

#include <algorithm>
#include <cmath>

namespace cw::filters {

namespace {

double cappedSigma(double sigma) { return sigma > 0 && sigma < kMaxBlurSigma ? sigma : kMaxBlurSigma; }

}  // namespace

int gaussianRadius(double sigma) {
  return std::clamp(static_cast<int>(std::ceil(3 * cappedSigma(sigma))), 1, kMaxBlurRadius);
}

std::vector<double> gaussianHalfWeights(double sigma) {
  const double s = cappedSigma(sigma);
  const int r = gaussianRadius(s);
  std::vector<double> w(static_cast<std::size_t>(r) + 1);
  double sum = 0;
  for (int k = 0; k <= r; ++k) {
    w[k] = std::exp(-static_cast<double>(k) * k / (2 * s * s));
    // Off-centre weights count twice, once for each side, so the full kernel sums to 1.
    sum += k == 0 ? w[k] : 2 * w[k];
  }
  for (double& x : w) x /= sum;
  return w;
}

}  // namespace cw::filters
