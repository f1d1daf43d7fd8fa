/*
 * Copies the model's current values into a plain value. Model changes made after the copy do not
 * reach it.
 */
#include "app/teleprompter/ScrollInputs.h"

#include "app/model/TeleprompterModel.h"

namespace cw {

ScrollInputs ScrollInputs::of(const TeleprompterModel& model) {
  ScrollInputs in;
  in.isPlaying = model.isPlaying()();
  in.isCountingDown = model.isCountingDown()();
  in.isScrubbing = model.isScrubbing()();
  in.direction = model.direction()();
  in.speed = model.speed()();
  // The pre-transition snapshot is read with the rest, so a transition handler sees both the new
  // flags and the flags before the transition.
  in.preTransitionWasPlaying = model.preTransitionWasPlaying();
  in.preTransitionWasScrubbing = model.preTransitionWasScrubbing();
  in.preTransitionDirection = model.preTransitionDirection();
  in.scrollMode = model.scrollMode()();
  in.speechSmoothing = model.speechSmoothing()();
  in.startDelaySeconds = model.startDelaySeconds()();
  in.countdownEndDate = model.countdownEndDate()();
  return in;
}

}  // namespace cw
