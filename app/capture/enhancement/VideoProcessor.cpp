/*
 * Converts the model's double settings into a single-precision Snapshot and derives from it a pure
 * EnhancementPlan. The plan names the filter steps that run and their parameters. process runs
 * that plan on a frame through the FilterChain, into a buffer from a pool fitted to the frame's
 * size. Non-finite values fall back to neutral twice: when a Snapshot is built, and again inside
 * plan. A frame goes out untouched when the plan is empty, or when no buffer or chain run
 * succeeds.
 */
#include "app/capture/enhancement/VideoProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "platform/media/filters/FilterChain.h"
#include "platform/media/filters/GaussianKernel.h"

namespace cw {

namespace {

// A double outside the float range would be undefined to convert: it becomes infinite, which
// cleaning then treats as any other infinity.
float toFloat(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // NaN fails both comparisons and converts to a float NaN, which cleaning then replaces.
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

float finiteOr(float v, float neutral) { return std::isfinite(v) ? v : neutral; }

// 2 amount pixels at the camera's size (within the chain's largest), then shrunk with the picture.
float blurSigma(float amount, float scale) {
  // Example: amount 0.4 at scale 0.5 gives 0.8, capped by kMaxBlurSigma, then halved.
  return std::min(2.0f * amount, static_cast<float>(filters::kMaxBlurSigma)) * scale;
}

}  // namespace

VideoProcessor::Snapshot::Snapshot(const CameraEnhancementModel& model)
    : brightness(toFloat(model.brightness()())),
      contrast(toFloat(model.contrast()())),
      saturation(toFloat(model.saturation()())),
      temperature(toFloat(model.temperature()())),
      skinSmoothing(toFloat(model.skinSmoothing()())),
      sharpening(toFloat(model.sharpening()())),
      vignette(toFloat(model.vignette()())) {
  *this = cleaned();
}

VideoProcessor::Snapshot::Snapshot(const EnhancementValues& v)
    : brightness(toFloat(v.brightness)),
      contrast(toFloat(v.contrast)),
      saturation(toFloat(v.saturation)),
      temperature(toFloat(v.temperature)),
      skinSmoothing(toFloat(v.skinSmoothing)),
      sharpening(toFloat(v.sharpening)),
      vignette(toFloat(v.vignette)) {
  *this = cleaned();
}

VideoProcessor::Snapshot VideoProcessor::Snapshot::cleaned() const {
  // Each field falls back on its own: one NaN value resets only that value to its
  // default-constructed neutral.
  const Snapshot neutral;
  Snapshot s;
  s.brightness = finiteOr(brightness, neutral.brightness);
  s.contrast = finiteOr(contrast, neutral.contrast);
  s.saturation = finiteOr(saturation, neutral.saturation);
  s.temperature = finiteOr(temperature, neutral.temperature);
  s.skinSmoothing = finiteOr(skinSmoothing, neutral.skinSmoothing);
  s.sharpening = finiteOr(sharpening, neutral.sharpening);
  s.vignette = finiteOr(vignette, neutral.vignette);
  return s;
}

int VideoProcessor::defaultThreadCount() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency gives 0 when the count is unknown; the clamp then gives 1 thread.
  return std::clamp(cores, 1, kMaxDefaultThreads);
}

EnhancementPlan VideoProcessor::plan(const Snapshot& snapshot, float scale) {
  // Cleaned again because the fields are public and may have been set after construction.
  const Snapshot s = snapshot.cleaned();
  // The negated test also catches NaN: NaN, zero, negative and above-1 scales all become 1.
  if (!(scale > 0 && scale <= 1)) scale = 1;
  EnhancementPlan p;
  // Only a positive amount runs; zero or negative skips the step.
  if (s.skinSmoothing > 0) p.steps.smoothing = filters::BlurMix{blurSigma(s.skinSmoothing, scale), s.skinSmoothing};
  // All three controls are carried when any one is off neutral.
  if (s.brightness != 0 || s.contrast != 1 || s.saturation != 1) {
    p.colorControls = ColorControls{s.brightness, s.contrast, s.saturation};
    p.steps.color = filters::colorControls(s.brightness, s.contrast, s.saturation);
  }
  if (s.temperature != 0) {
    // In single precision, limited to at most the maximum first, then to at least the minimum.
    const float scaled = s.temperature * 3000.0f;
    // Example: temperature 0.1 gives 300 + 6500 = 6800 kelvin. 2 gives 12500, limited to 12000; -3
    // gives -2500, raised to 1500.
    const float neutral = std::max(kMinNeutralTemperature, std::min(kMaxNeutralTemperature, scaled + 6500.0f));
    p.neutralTemperature = neutral;
    const filters::ColorAffine adapt = filters::temperatureAdaptation(neutral, kTargetTemperature);
    // With colour controls present, the adaptation is composed after them, so the chain runs one
    // colour affine.
    p.steps.color = p.steps.color ? filters::then(*p.steps.color, adapt) : adapt;
  }
  // Like smoothing, only a positive amount runs; the radius shrinks with the scale.
  if (s.sharpening > 0) p.steps.sharpening = filters::UnsharpMask{blurSigma(s.sharpening, scale), s.sharpening};
  if (s.vignette > 0) p.steps.vignette = filters::Vignette{s.vignette};
  return p;
}

struct VideoProcessor::Impl {
  explicit Impl(int threads) : chain(threads) {}
  filters::FilterChain chain;
  // fitPool is given it with each frame's size before a buffer is taken.
  std::unique_ptr<PixelBufferPool> pool;  // of the last frame's size
};

VideoProcessor::VideoProcessor(int threads) : impl_(std::make_unique<Impl>(threads)) {}
VideoProcessor::~VideoProcessor() = default;

int VideoProcessor::threadCount() const { return impl_->chain.threadCount(); }

PixelBufferRef VideoProcessor::process(const PixelBufferRef& image, const std::optional<Snapshot>& snapshot) {
  if (!snapshot) return image;
  return process(image, *snapshot);
}

PixelBufferRef VideoProcessor::process(const PixelBufferRef& image, const Snapshot& snapshot) {
  if (!image) return image;
  // The vignette is relative to the picture's diagonal: it needs no scale.
  const EnhancementPlan p = plan(snapshot, float(image->width()) / float(image->fullWidth()));
  // Returned before the pool is touched, so a neutral snapshot takes no buffer.
  if (p.empty()) return image;
  fitPool(impl_->pool, image->width(), image->height());
  std::shared_ptr<PixelBuffer> out = impl_->pool->take();
  // Whether no buffer could be taken or the chain run failed, the caller gets the original frame.
  if (!out || !impl_->chain.run(*image, *out, p.steps)) return image;
  out->setHostTime(image->hostTime());
  // A reduced result keeps the input's full size; a full-size output already has its own size.
  if (image->isReduced()) out->setFullSize(image->fullWidth(), image->fullHeight());
  return out;
}

}  // namespace cw
