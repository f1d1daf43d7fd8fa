// ScrollInputs: the model fields the scroll engine reads, copied into a plain value so the
// engine's arithmetic can be checked without a model.
//
//   ScrollInputs in = ScrollInputs::of(model);
//   double offset = engine.drawnOffset(in, clock.now());
#pragma once

#include <optional>

#include "app/model/ScrollMode.h"
#include "platform/foundation/Clock.h"

namespace cw {

class TeleprompterModel;

struct ScrollInputs {
  bool isPlaying = false;
  bool isCountingDown = false;
  bool isScrubbing = false;
  double direction = 1;  // +1 forward, -1 backward
  double speed = 0;      // points per second
  bool preTransitionWasPlaying = false;
  bool preTransitionWasScrubbing = false;
  double preTransitionDirection = 1;
  ScrollMode scrollMode = ScrollMode::manual;
  double speechSmoothing = 0;    // 0-100
  double startDelaySeconds = 0;  // seconds
  std::optional<MonoTime> countdownEndDate;

  // Main thread (reads the model).
  [[nodiscard]] static ScrollInputs of(const TeleprompterModel& model);

  // Playing or scrubbing: the offset is being extrapolated.
  [[nodiscard]] bool isMoving() const { return isPlaying || isScrubbing; }
};

}  // namespace cw
