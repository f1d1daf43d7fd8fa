// FilterSteps: what the enhancement filter chain does to one frame, step by step in this order:
// a blur mixed into the picture, one colour affine, an unsharp mask, a vignette. A step that is
// absent does not run; with none, the chain has nothing to do.
//
//   FilterSteps steps;
//   steps.smoothing = BlurMix{0.8f, 0.4f};
//   steps.color = colorControls(0.15, 1.1, 1.15);
//
// Values are the sRGB-encoded channels scaled to 0-1, without linearisation. Between steps
// they stay in floating point, beyond 0-1 too; only the final pack clamps to 0-1, rounds half
// up to 8 bits and writes alpha 255. Plain values; any thread.
#pragma once

#include <optional>

#include "platform/media/filters/ColorAffine.h"

namespace cw::filters {

// amount x blur(x) + (1 - amount) x, blur of deviation sigma (GaussianKernel.h).
struct BlurMix {
  float sigma = 1;
  float amount = 1;
  friend bool operator==(const BlurMix&, const BlurMix&) = default;
};

// x + amount (x - blur(x)), blur of deviation sigma.
struct UnsharpMask {
  float sigma = 1;
  float amount = 1;
  friend bool operator==(const UnsharpMask&, const UnsharpMask&) = default;
};

// x (1 - amount smoothstep(0.25, 1, d)), d the distance of the pixel centre (i + 0.5, j + 0.5)
// to the image centre over half the diagonal; smoothstep(e0, e1, d) = q^2 (3 - 2q) with
// q = clamp((d - e0) / (e1 - e0), 0, 1).
struct Vignette {
  float amount = 1;
  friend bool operator==(const Vignette&, const Vignette&) = default;
};

struct FilterSteps {
  std::optional<BlurMix> smoothing;
  std::optional<ColorAffine> color;
  std::optional<UnsharpMask> sharpening;
  std::optional<Vignette> vignette;

  [[nodiscard]] bool empty() const { return !smoothing && !color && !sharpening && !vignette; }
  friend bool operator==(const FilterSteps&, const FilterSteps&) = default;
};

}  // namespace cw::filters
