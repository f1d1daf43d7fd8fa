/*
 * Turns seconds into a Duration without overflow and reads the steady and system clocks.
 */
#include "platform/foundation/Clock.h"

#include <cmath>
#include <limits>

namespace cw {

Duration durationFromSeconds(double seconds) {
  if (!(seconds > 0)) return Duration::zero();  // NaN lands here too
  // About 9.22e9 seconds, the longest span nanoseconds in the representation can hold.
  constexpr double kMaxSeconds = static_cast<double>(std::numeric_limits<Duration::rep>::max()) / 1e9;
  if (seconds >= kMaxSeconds) return Duration::max();
  // Rounds to the nearest nanosecond.
  return Duration(static_cast<Duration::rep>(std::llround(seconds * 1e9)));
}

MonoTime SteadyClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

// Left at the system clock's own resolution.
WallTime SystemWallClock::now() const { return std::chrono::system_clock::now(); }

}  // namespace cw
