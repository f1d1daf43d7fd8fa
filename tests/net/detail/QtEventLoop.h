// Spinning the test thread's Qt event loop: until a condition holds, or for a while.
//
//   ASSERT_TRUE(spinUntil([&] { return done; }));
//   spinFor(std::chrono::milliseconds(50));   // let late events (a second call) show up
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

namespace cw::test {

inline constexpr std::chrono::milliseconds kNetWait{5000};

// True once `condition` holds; false when `limit` passed first.
inline bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kNetWait) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

inline void spinFor(std::chrono::milliseconds d) {
  auto deadline = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

}  // namespace cw::test
