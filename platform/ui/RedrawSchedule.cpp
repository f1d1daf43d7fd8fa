/*
 * Keeps its fields in a shared State so that scheduled work items hold only a weak pointer to it.
 * Each tick draws one frame and re-arms, and the destructor cancels whatever is pending.
 */
#include "platform/ui/RedrawSchedule.h"

namespace cw {

RedrawSchedule::RedrawSchedule(Scheduler& scheduler, Duration minimumInterval, std::function<void(MonoTime)> frame)
    : state_(std::make_shared<State>()) {
  state_->scheduler = &scheduler;
  // A zero or negative interval becomes one Duration tick, so frames never repeat without delay.
  state_->interval = minimumInterval > Duration::zero() ? minimumInterval : Duration(1);
  state_->frame = std::move(frame);
}

RedrawSchedule::~RedrawSchedule() {
  if (state_->pending) state_->pending->cancel();
}

void RedrawSchedule::setRunning(bool running) {
  if (running == state_->running) return;
  state_->running = running;
  if (running) {
    arm(state_, state_->interval);
  } else if (state_->pending) {
    state_->pending->cancel();
    state_->pending.reset();
  }
}

void RedrawSchedule::arm(const std::shared_ptr<State>& state, Duration delay) {
  std::weak_ptr<State> weak = state;
  state->pending = std::make_shared<WorkItem>([weak] { tick(weak); });
  state->scheduler->schedule(state->pending, delay);
}

void RedrawSchedule::tick(const std::weak_ptr<State>& weak) {
  auto state = weak.lock();
  if (!state || !state->running) return;
  // Cleared before the frame runs, so a frame that restarts the schedule leaves its own pending
  // item, and the check below keeps it.
  state->pending.reset();
  MonoTime now = state->scheduler->now();
  // A timer that fires early (millisecond rounding) waits out the rest of the interval.
  if (state->lastFrame && now - *state->lastFrame < state->interval) {
    // Example: with a 16 ms interval, a tick 15 ms after the last frame is re-armed for the
    // remaining 1 ms.
    arm(state, state->interval - (now - *state->lastFrame));
    return;
  }
  state->lastFrame = now;
  ++state->frames;
  if (state->frame) state->frame(now);
  // The frame may have stopped the schedule, or stopped and started it again.
  if (state->running && !state->pending) arm(state, state->interval);
}

}  // namespace cw
