/*
 * Moves a value from one number to another over a duration in steps posted to a Scheduler. Posted
 * ticks hold only a weak pointer to the shared State, so they stop once the fade is destroyed. A
 * generation counter, bumped by every start and cancel, makes ticks of an earlier fade return
 * without acting.
 */
#include "platform/ui/AlphaFade.h"

#include <algorithm>
#include <utility>

namespace cw {

// A zero or negative interval falls back to kStepInterval.
AlphaFade::AlphaFade(Scheduler& scheduler, Duration stepInterval)
    : scheduler_(scheduler), interval_(stepInterval > Duration::zero() ? stepInterval : kStepInterval) {}

AlphaFade::~AlphaFade() { cancel(); }

void AlphaFade::start(double from, double to, Duration duration, std::function<void(double)> step,
                      std::function<void()> done) {
  State& s = *state_;
  ++s.generation;
  s.running = true;
  s.from = from;
  s.to = to;
  s.start = scheduler_.now();
  s.duration = duration;
  s.step = std::move(step);
  s.done = std::move(done);
  std::weak_ptr<State> weak = state_;
  auto generation = s.generation;
  Scheduler* scheduler = &scheduler_;
  Duration interval = interval_;
  // A zero duration steps at once with the final value; with a 16 ms interval and a 10 ms duration
  // the first tick comes after 10 ms.
  Duration first = duration > Duration::zero() ? std::min(interval, duration) : Duration::zero();
  scheduler_.postAfter(first, [weak, generation, scheduler, interval] { tick(weak, generation, *scheduler, interval); });
}

void AlphaFade::cancel() {
  ++state_->generation;
  state_->running = false;
  state_->step = nullptr;
  state_->done = nullptr;
}

bool AlphaFade::isRunning() const { return state_->running; }

std::uint64_t AlphaFade::generation() const { return state_->generation; }

void AlphaFade::tick(const std::weak_ptr<State>& weak, std::uint64_t generation, Scheduler& scheduler,
                     Duration interval) {
  auto state = weak.lock();
  if (!state || state->generation != generation || !state->running) return;
  Duration elapsed = scheduler.now() - state->start;
  bool finished = state->duration <= Duration::zero() || elapsed >= state->duration;
  // From 0 to 1 over 200 ms, 50 ms elapsed gives progress 0.25 and alpha 0.25.
  double progress = finished ? 1.0 : toSeconds(elapsed) / toSeconds(state->duration);
  double alpha = finished ? state->to : state->from + (state->to - state->from) * progress;
  // Copies: a step or completion may start the next fade, which replaces these.
  auto step = state->step;
  if (step) step(alpha);
  // Then the old fade's completion and scheduling are skipped.
  if (state->generation != generation) return;  // the step started or cancelled a fade
  if (finished) {
    state->running = false;
    auto done = std::exchange(state->done, nullptr);
    state->step = nullptr;
    if (done) done();
    return;
  }
  Duration remaining = state->duration - elapsed;
  // The delay is clipped to the remaining time, so the last tick lands at the end and yields
  // exactly `to`.
  scheduler.postAfter(std::min(interval, remaining),
                      [weak, generation, &scheduler, interval] { tick(weak, generation, scheduler, interval); });
}

}  // namespace cw
