// Clock: monotonic time for anchors, countdowns and timers; wall time only for dates
// that are shown or stored.
//
//   MonoTime start = clock.now();
//   ... clock.now() - start  // a Duration
#pragma once

#include <chrono>

namespace cw {

using Duration = std::chrono::nanoseconds;
using MonoTime = std::chrono::time_point<std::chrono::steady_clock, Duration>;
using WallTime = std::chrono::system_clock::time_point;

// Seconds as a double, the unit the models speak.
[[nodiscard]] inline double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// Seconds to a Duration without undefined behaviour: NaN and negatives give 0, values past
// about 292 years saturate.
[[nodiscard]] Duration durationFromSeconds(double seconds);

// Any thread; never blocks.
class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual MonoTime now() const = 0;
};

// Any thread; never blocks.
class WallClock {
 public:
  virtual ~WallClock() = default;
  [[nodiscard]] virtual WallTime now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  [[nodiscard]] MonoTime now() const override;
};

class SystemWallClock final : public WallClock {
 public:
  [[nodiscard]] WallTime now() const override;
};

}  // namespace cw
