// HostClock: the host time of the virtual-camera contract, integer nanoseconds of
// CLOCK_MONOTONIC, the same clock in every process of the machine. A Clock's now() is that
// time when the clock is the steady one (libstdc++'s steady_clock reads CLOCK_MONOTONIC), and
// virtual time in tests; no double is ever in between.
//
//   std::int64_t t = hostTimeOf(clock.now());
//
// Any thread; pure.
#pragma once

#include <cstdint>

#include "platform/foundation/Clock.h"

namespace cw::vcam {

[[nodiscard]] inline std::int64_t hostTimeOf(MonoTime t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// One frame of value / timescale seconds, in whole nanoseconds (rounded down), or 0 for a
// timescale that is not positive or a negative value.
[[nodiscard]] inline std::int64_t nanosecondsOf(std::int64_t value, std::int32_t timescale) {
  if (timescale <= 0 || value < 0) return 0;
  return static_cast<std::int64_t>(static_cast<__int128>(value) * 1'000'000'000 / timescale);
}

}  // namespace cw::vcam
