/*
 * Refills tokens by the time since the last refill, capped at the burst. Each admitted command
 * spends one token, and drops are counted and reported in batches.
 */
#include "app/remote/CommandRateLimiter.h"

#include <algorithm>

namespace cw {

CommandRateLimiter::CommandRateLimiter(double commandsPerSecond, double burst)
    : perSecond_(std::max(commandsPerSecond, 0.0)), burst_(std::max(burst, 1.0)), tokens_(burst_) {}

CommandRateLimiter::Verdict CommandRateLimiter::admit(MonoTime now) {
  // A clock that steps back adds nothing.
  if (refilledAt_ && now > *refilledAt_) tokens_ = std::min(burst_, tokens_ + perSecond_ * toSeconds(now - *refilledAt_));
  if (!refilledAt_ || now > *refilledAt_) refilledAt_ = now;
  Verdict verdict;
  if (tokens_ >= 1) {
    tokens_ -= 1;
    verdict.admitted = true;
    return verdict;
  }
  ++unreported_;
  if (!reportedAt_ || now - *reportedAt_ >= kReportInterval) {
    verdict.dropsToReport = unreported_;
    unreported_ = 0;
    reportedAt_ = now;
  }
  return verdict;
}

}  // namespace cw
