// FrameTimer: a repeating timer on absolute deadlines: the k-th tick is due at first + k x
// interval exactly (in integer nanoseconds), so the cadence never drifts; a tick that comes
// late is not made up by a burst, the next one keeps to its own deadline. The timerfd timer
// runs its ticks on a thread of its own, named after the timer's label; tests use a fake that
// they fire by hand.
//
//   auto timer = factory.make("com.cuewright.frameTimer");
//   timer->start(hostTimeNow(), {1, 30}, [weak] { if (auto s = weak.lock()) s->sendFrame(); });
//   timer->cancel();                    // no tick runs after it returns (unless called from one)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcam/WireMessage.h"

namespace cw::vcam {

class FrameTimer {
 public:
  virtual ~FrameTimer() = default;
  // `first` is a host time (ns of CLOCK_MONOTONIC). Any thread; never blocks.
  virtual void start(std::int64_t first, Fraction interval, std::function<void()> tick) = 0;
  // Any thread, a tick too; waits for a tick that is running elsewhere.
  virtual void cancel() = 0;
};

class FrameTimerFactory {
 public:
  virtual ~FrameTimerFactory() = default;
  [[nodiscard]] virtual std::unique_ptr<FrameTimer> make(const std::string& label) = 0;
};

class TimerfdFrameTimerFactory final : public FrameTimerFactory {
 public:
  [[nodiscard]] std::unique_ptr<FrameTimer> make(const std::string& label) override;
};

// The deadline of tick `k` (pure; saturates rather than overflow).
[[nodiscard]] std::int64_t tickDeadline(std::int64_t first, Fraction interval, std::uint64_t k);
// The first tick index whose deadline is after `now` (at least `from`).
[[nodiscard]] std::uint64_t nextTickAfter(std::int64_t first, Fraction interval, std::int64_t now, std::uint64_t from);

}  // namespace cw::vcam
