// The enhancement chain written the plain way, to hold the fast one against: double
// precision, each step as its formula says, the blur as a direct 2-D Gaussian, edges
// replicated. Slow on purpose; compiled optimised so the 1280 x 720 cases take a second.
//
//   auto expected = referenceEnhance(*image, snapshot);
#pragma once

#include <memory>

#include "app/capture/enhancement/VideoProcessor.h"
#include "platform/media/PixelBuffer.h"

namespace cw::test {

// The seven values in their order: brightness, contrast, saturation, temperature, skin
// smoothing, sharpening, vignette.
[[nodiscard]] inline VideoProcessor::Snapshot snapshotOf(float b, float c, float a, float t, float s, float h, float v) {
  VideoProcessor::Snapshot snapshot;
  snapshot.brightness = b;
  snapshot.contrast = c;
  snapshot.saturation = a;
  snapshot.temperature = t;
  snapshot.skinSmoothing = s;
  snapshot.sharpening = h;
  snapshot.vignette = v;
  return snapshot;
}

// The seven values' chain: smoothing, colour controls, temperature, sharpening, vignette; the
// result always packed (alpha 255), even when no step runs.
[[nodiscard]] std::shared_ptr<PixelBuffer> referenceEnhance(const PixelBuffer& in, const VideoProcessor::Snapshot& s);
// A Gaussian blur of deviation sigma alone, packed.
[[nodiscard]] std::shared_ptr<PixelBuffer> referenceBlur(const PixelBuffer& in, double sigma);

}  // namespace cw::test
