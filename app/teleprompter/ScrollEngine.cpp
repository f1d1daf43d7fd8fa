/*
 * Keeps the committed offset, the anchor time and the text height. Reads extrapolate from the
 * anchor, and the handlers fold motion into the offset and re-anchor.
 */
#include "app/teleprompter/ScrollEngine.h"

#include <cmath>

namespace cw {

// Subtracts raw tick counts. On overflow it falls back to a double difference, treating the ticks
// as nanoseconds.
double secondsBetween(MonoTime from, MonoTime to) {
  Duration::rep a = to.time_since_epoch().count();
  Duration::rep b = from.time_since_epoch().count();
  Duration::rep d;
  if (!__builtin_sub_overflow(a, b, &d)) return toSeconds(Duration(d));
  return (static_cast<double>(a) - static_cast<double>(b)) / 1e9;
}

// clampInto(NaN, 10): the limit test is false and !(NaN >= 0) is true, so the result is 0.
double ScrollEngine::clampInto(double v, double limit) {
  if (limit < v) v = limit;
  if (!(v >= 0)) v = 0;
  return v;
}

double ScrollEngine::motion(double elapsed, double speed, bool scrubbing, double sign) {
  if (!std::isfinite(speed)) return 0;
  // Scrubbing doubles the rate, which is kScrubRateFactor written out.
  double rate = scrubbing ? speed + speed : speed;
  double m = elapsed * rate * sign;
  return std::isnan(m) ? 0 : m;
}

double ScrollEngine::extrapolated(const ScrollInputs& in, MonoTime t) const {
  if (!in.isMoving()) return pixelOffset_;
  // Playing always moves forward. Only a scrub uses the direction.
  double sign = in.isPlaying ? 1 : (in.isScrubbing ? in.direction : 1);
  return pixelOffset_ + motion(secondsBetween(anchorDate_, t), in.speed, in.isScrubbing, sign);
}

double ScrollEngine::drawnOffset(const ScrollInputs& in, MonoTime t) const {
  // Before any measurement (height 0) the drawn offset may still reach 1, while currentOffset
  // stays at 0.
  double limit = textHeight_ > kMinimumDrawLimit ? textHeight_ : kMinimumDrawLimit;
  return clampInto(extrapolated(in, t), limit);
}

ScrollFrame ScrollEngine::scrollFrame(const ScrollInputs& in, MonoTime t) const {
  return {drawnOffset(in, t), countdownFraction(in, t)};
}

double ScrollEngine::currentOffset(const ScrollInputs& in, MonoTime t) const {
  return clampInto(extrapolated(in, t), textHeight_);
}

double ScrollEngine::countdownFraction(const ScrollInputs& in, MonoTime t) {
  if (!in.isCountingDown) return 0;
  if (!(in.startDelaySeconds > 0)) return 0;
  if (!in.countdownEndDate) return 0;
  // Three seconds of delay with 1.5 s left gives 0.5. Past the end, or NaN, gives 0.
  double remaining = secondsBetween(t, *in.countdownEndDate);
  if (!(remaining >= 0)) return 0;
  return remaining / in.startDelaySeconds;
}

void ScrollEngine::commitOffsetOnTransition(const ScrollInputs& in, MonoTime now) {
  // The pre-transition flags are used because `in` already holds the state after the transition,
  // and the motion being folded happened before it.
  if (in.preTransitionWasPlaying || in.preTransitionWasScrubbing) {
    double sign = in.preTransitionWasPlaying ? 1 : in.preTransitionDirection;
    double m = motion(secondsBetween(anchorDate_, now), in.speed, in.preTransitionWasScrubbing, sign);
    pixelOffset_ = clampInto(pixelOffset_ + m, textHeight_);
  }
  anchorDate_ = now;
}

void ScrollEngine::commitOffsetOnSpeedChange(const ScrollInputs& in, double oldSpeed, MonoTime now) {
  // While stopped, nothing has moved since the anchor. A later start re-anchors through the
  // transition handler.
  if (!in.isMoving()) return;  // the anchor stays too
  double sign = in.isPlaying ? 1 : in.direction;
  double m = motion(secondsBetween(anchorDate_, now), oldSpeed, in.isScrubbing, sign);
  pixelOffset_ = clampInto(pixelOffset_ + m, textHeight_);
  anchorDate_ = now;
}

void ScrollEngine::resetScroll(MonoTime now) {
  pixelOffset_ = 0;
  anchorDate_ = now;
}

void ScrollEngine::followSpeech(const ScrollInputs& in, double proportion, MonoTime now) {
  if (in.scrollMode != ScrollMode::speechTracked) return;
  if (!(proportion >= 0)) return;  // -1: no spoken position
  // Height 1000, proportion 0.5, offset 200, smoothing 50: gain 0.5, giving 350. Re-anchoring
  // makes any further extrapolation start from the stepped offset.
  double target = proportion * textHeight_;
  double gain = speechGain(in.speechSmoothing);
  pixelOffset_ = clampInto(pixelOffset_ + (target - pixelOffset_) * gain, textHeight_);
  anchorDate_ = now;
}

}  // namespace cw
