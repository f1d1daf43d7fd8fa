#include "platform/media/detail/MovieTimeline.h"

#include <cmath>

namespace cw::detail {

namespace {

constexpr double kNsPerSecond = 1e9;

// Whole frames at `rate` covering `ns`, rounded to the nearest.
std::size_t framesIn(double ns, double rate) { return ns <= 0 ? 0 : std::size_t(std::llround(ns * rate / kNsPerSecond)); }

}  // namespace

void MovieTimeline::start(std::int64_t origin) {
  started_ = true;
  origin_ = origin;
  lastTicks_.reset();
  audioAnchored_ = false;
  audioNextNs_ = 0;
}

std::optional<std::int64_t> MovieTimeline::videoTicks(std::int64_t hostTime) {
  if (!started_ || hostTime < origin_) return std::nullopt;
  // Whole seconds first, then the rounded rest: ns x 90000 would overflow after a few hours.
  const std::int64_t delta = hostTime - origin_;
  const std::int64_t ticks = delta / 1'000'000'000 * kVideoTimeScale +
                             ((delta % 1'000'000'000) * kVideoTimeScale + 500'000'000) / 1'000'000'000;
  if (lastTicks_ && ticks <= *lastTicks_) return std::nullopt;
  lastTicks_ = ticks;
  return ticks;
}

AudioPlacement MovieTimeline::placeAudio(std::int64_t hostTime, std::size_t frames, double rate) {
  AudioPlacement p;
  if (!started_ || frames == 0 || !std::isfinite(rate) || rate <= 0) return p;
  const double frameNs = kNsPerSecond / rate;
  const double blockEnd = double(hostTime) + double(frames) * frameNs;

  if (!audioAnchored_) {
    if (blockEnd <= double(origin_)) return p;  // wholly before the start
    if (hostTime < origin_) {
      // Trim to the first frame at or after the start.
      p.skipFrames = std::size_t(std::ceil(double(origin_ - hostTime) / frameNs - 1e-9));
      if (p.skipFrames >= frames) return p;
    }
    const double first = double(hostTime) + double(p.skipFrames) * frameNs;
    p.keep = true;
    p.anchorOffset = std::int64_t(std::llround(first - double(origin_)));
    audioAnchored_ = true;
    audioNextNs_ = blockEnd;
    return p;
  }

  const double late = double(hostTime) - audioNextNs_;
  if (late > double(kAudioSlackNs)) {
    p.silenceFrames = framesIn(late, rate);
  } else if (late < -double(kAudioSlackNs)) {
    p.skipFrames = framesIn(-late, rate);
    if (p.skipFrames >= frames) return p;  // nothing new in it
  }
  p.keep = true;
  // The count goes on from what was written, so small jitter never accumulates.
  audioNextNs_ += double(p.silenceFrames + frames - p.skipFrames) * frameNs;
  return p;
}

}  // namespace cw::detail
