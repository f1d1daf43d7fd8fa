// A wall clock that stands where the test puts it.
#pragma once

#include <chrono>

#include "platform/foundation/Clock.h"

namespace cw::test {

class FakeWallClock final : public WallClock {
 public:
  WallTime time = WallTime(std::chrono::seconds(1741356309));  // 2025-03-07 14:05:09 UTC
  WallTime now() const override { return time; }
};

}  // namespace cw::test
