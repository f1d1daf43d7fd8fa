// RepeatingTimer: runs a tick every `interval` on a scheduler until invalidated or destroyed.
// Ticks keep to the grid start + n x interval; a late tick skips the ticks it missed.
//
//   detail::RepeatingTimer timer(mainQueue, durationFromSeconds(0.5), [weak] { ... });
//   timer.invalidate();
//
// Constructed, invalidated and destroyed on the scheduler's thread; ticks run there.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Scheduler.h"

namespace cw::detail {

class RepeatingTimer {
 public:
  RepeatingTimer(Scheduler& scheduler, Duration interval, std::function<void()> tick);
  ~RepeatingTimer();
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  // No tick runs after this, not even one already due.
  void invalidate();
  [[nodiscard]] bool isValid() const;

 private:
  struct State;
  static void scheduleNext(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace cw::detail
