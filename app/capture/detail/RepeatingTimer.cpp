/*
 * The timer owns a shared State, while each scheduled work item holds only a weak pointer to it.
 * Destroying or invalidating the timer therefore stops any pending run. Each run calls tick, moves
 * `next` along the start-plus-n-intervals grid and schedules itself again.
 */
#include "app/capture/detail/RepeatingTimer.h"

namespace cw::detail {

struct RepeatingTimer::State {
  Scheduler& scheduler;
  Duration interval;
  std::function<void()> tick;
  MonoTime next;
  std::shared_ptr<WorkItem> item;
  bool valid = true;
};

RepeatingTimer::RepeatingTimer(Scheduler& scheduler, Duration interval, std::function<void()> tick)
    : state_(std::make_shared<State>(State{scheduler, interval > Duration::zero() ? interval : Duration(1),
                                           std::move(tick), scheduler.now(), nullptr, true})) {
  state_->next = scheduler.now() + state_->interval;
  scheduleNext(state_);
}

RepeatingTimer::~RepeatingTimer() { invalidate(); }

void RepeatingTimer::invalidate() {
  state_->valid = false;
  if (state_->item) state_->item->cancel();
  state_->item.reset();
}

bool RepeatingTimer::isValid() const { return state_->valid; }

void RepeatingTimer::scheduleNext(const std::shared_ptr<State>& state) {
  std::weak_ptr<State> weak = state;
  state->item = std::make_shared<WorkItem>([weak] {
    auto st = weak.lock();
    if (!st || !st->valid) return;
    st->tick();
    // The tick itself may have invalidated the timer, so the timer must not be rescheduled in that
    // case.
    if (!st->valid) return;
    MonoTime now = st->scheduler.now();
    st->next += st->interval;
    // For example, with interval 10, next advances from 100 to 110, and if now is 135 then
    // (135-110)/10+1 = 3 gives next 140, skipping 110, 120 and 130.
    if (st->next <= now) st->next += st->interval * ((now - st->next) / st->interval + 1);
    scheduleNext(st);
  });
  state->scheduler.schedule(state->item, state->next - state->scheduler.now());
}

}  // namespace cw::detail
