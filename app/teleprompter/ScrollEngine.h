// ScrollEngine: turns the model's playback flags and the passing of time into the vertical
// offset at which a teleprompter view draws its script. The model holds no position: each
// view keeps a committed offset, an anchor time and the measured text height, extrapolates
// from them on every frame while the text moves, and folds the motion so far into the
// committed offset whenever the basis of the extrapolation changes.
//
//   ScrollEngine engine(clock.now());
//   engine.setTextHeight(measured);
//   ScrollFrame f = engine.scrollFrame(ScrollInputs::of(model), clock.now());
//   // draw the text shifted up by f.offset, the countdown bar at f.countdownFraction
//
// Plain arithmetic; never writes the model. Main thread (the view's thread).
#pragma once

#include "app/teleprompter/ScrollInputs.h"
#include "platform/foundation/Clock.h"

namespace cw {

struct ScrollFrame {
  double offset = 0;             // points the text is shifted up, within [0, max(textHeight, 1)]
  double countdownFraction = 0;  // share of the countdown still to run; may exceed 1
};

class ScrollEngine {
 public:
  static constexpr double kScrubRateFactor = 2;   // a scrub moves at twice the speed
  static constexpr double kMinimumDrawLimit = 1;  // points: the drawn offset may reach this before any measurement
  static constexpr double kSpeechGainBase = 0.15;
  static constexpr double kSpeechGainSpan = 0.7;  // added at smoothing 100

  explicit ScrollEngine(MonoTime anchorDate, double textHeight = 0, double pixelOffset = 0)
      : textHeight_(textHeight), pixelOffset_(pixelOffset), anchorDate_(anchorDate) {}

  [[nodiscard]] double textHeight() const { return textHeight_; }
  [[nodiscard]] double pixelOffset() const { return pixelOffset_; }
  [[nodiscard]] MonoTime anchorDate() const { return anchorDate_; }

  // The measured height of the laid-out text, top inset included. Not a transition: the
  // committed offset keeps its value and is limited again only when drawn.
  void setTextHeight(double points) { textHeight_ = points; }

  // The offset to draw at t, clamped into [0, max(textHeight, 1)], with the countdown share.
  [[nodiscard]] ScrollFrame scrollFrame(const ScrollInputs& in, MonoTime t) const;
  [[nodiscard]] double drawnOffset(const ScrollInputs& in, MonoTime t) const;
  // The offset at t clamped into [0, textHeight]: the position of the progress line and the
  // time-left read-out.
  [[nodiscard]] double currentOffset(const ScrollInputs& in, MonoTime t) const;
  // Share of the countdown still to run at t: 0 outside a countdown; no upper clamp.
  [[nodiscard]] static double countdownFraction(const ScrollInputs& in, MonoTime t);

  // Change handlers. `in` is read after the model's change (its snapshot of the flags before
  // the transition included); `now` is the moment of the change.
  void commitOffsetOnTransition(const ScrollInputs& in, MonoTime now);
  void commitOffsetOnSpeedChange(const ScrollInputs& in, double oldSpeed, MonoTime now);
  void resetScroll(MonoTime now);
  void followSpeech(const ScrollInputs& in, double proportion, MonoTime now);

  // v limited to `limit` first, then to 0 or more, so a value that is not a number ends as 0.
  [[nodiscard]] static double clampInto(double v, double limit);
  // The share of the remaining distance one spoken-position step covers.
  [[nodiscard]] static double speechGain(double smoothing) {
    return smoothing / 100 * kSpeechGainSpan + kSpeechGainBase;
  }
  // Points moved in `elapsed` seconds. A speed that is not finite moves nothing, and so does
  // 0 s at an infinite rate, so a broken speed never throws the text to the top or the end.
  [[nodiscard]] static double motion(double elapsed, double speed, bool scrubbing, double sign);

 private:
  [[nodiscard]] double extrapolated(const ScrollInputs& in, MonoTime t) const;

  double textHeight_;
  double pixelOffset_;
  MonoTime anchorDate_;
};

// Seconds from `from` to `to`, without overflow for times far apart.
[[nodiscard]] double secondsBetween(MonoTime from, MonoTime to);

}  // namespace cw
