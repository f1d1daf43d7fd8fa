// CommandRateLimiter: one phone's budget of commands, a token bucket that holds up to kBurst
// and refills at kCommandsPerSecond. A command over the budget is dropped, so one phone cannot
// flood the main queue (and, through the state pushes that follow each command, the other
// phones' output). Drops are reported with their count at most once per kReportInterval.
//
//   CommandRateLimiter limiter;
//   const CommandRateLimiter::Verdict v = limiter.admit(clock.now());
//   if (v.dropsToReport > 0) log.info(... v.dropsToReport ...);
//   if (v.admitted) post(text);
//
// Plain data; one thread; time is a parameter.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/foundation/Clock.h"

namespace cw {

class CommandRateLimiter {
 public:
  // Far above what a person does with the page (taps, a slider's release), far below what
  // the main queue and the state pushes to every phone can keep up with.
  static constexpr double kCommandsPerSecond = 60;
  // Half a second of commands may come at once: a quick series of taps passes whole.
  static constexpr double kBurst = 30;
  static constexpr Duration kReportInterval = std::chrono::seconds(1);

  struct Verdict {
    bool admitted = false;
    std::size_t dropsToReport = 0;  // > 0: report this many drops now
  };

  explicit CommandRateLimiter(double commandsPerSecond = kCommandsPerSecond, double burst = kBurst);

  [[nodiscard]] Verdict admit(MonoTime now);

 private:
  double perSecond_;
  double burst_;
  double tokens_;
  std::optional<MonoTime> refilledAt_;
  std::size_t unreported_ = 0;
  std::optional<MonoTime> reportedAt_;
};

}  // namespace cw
