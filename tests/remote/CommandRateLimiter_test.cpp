/*
 * Checks the command rate limiter against a VirtualScheduler clock, so each admit() call gets an
 * exact time. The expected counts fit a burst of 30 refilled at 60 commands a second: 6 in 100 ms,
 * and 30 + 600 = 630 over ten seconds of flooding. Each verdict also carries how many dropped
 * commands are due to be reported.
 */
#include "app/remote/CommandRateLimiter.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/VirtualScheduler.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Commands at `perSecond`, evenly spaced over `span`; how many are admitted.
std::size_t admittedAtRate(CommandRateLimiter& limiter, VirtualScheduler& clock, double perSecond, Duration span) {
  // A command is sent at the start of each step, so ten seconds at 10 a second sends exactly 100.
  const Duration step = durationFromSeconds(1.0 / perSecond);
  std::size_t admitted = 0;
  for (const MonoTime end = clock.now() + span; clock.now() < end; clock.advance(step)) {
    admitted += limiter.admit(clock.now()).admitted;
  }
  return admitted;
}

TEST(CommandRateLimiterTest, ABurstPassesUpToItsSizeThenTheRateRefillsIt) {
  VirtualScheduler clock;
  CommandRateLimiter limiter;
  std::size_t admitted = 0;
  // All 20000 calls share one instant, so only the initial burst can pass.
  for (int i = 0; i < 20000; ++i) admitted += limiter.admit(clock.now()).admitted;
  EXPECT_EQ(admitted, static_cast<std::size_t>(CommandRateLimiter::kBurst));

  clock.advance(milliseconds(100));  // six commands' worth
  admitted = 0;
  for (int i = 0; i < 100; ++i) admitted += limiter.admit(clock.now()).admitted;
  EXPECT_EQ(admitted, 6u);

  clock.advance(seconds(10));  // refilled, but never past the burst
  admitted = 0;
  for (int i = 0; i < 100; ++i) admitted += limiter.admit(clock.now()).admitted;
  EXPECT_EQ(admitted, static_cast<std::size_t>(CommandRateLimiter::kBurst));
}

TEST(CommandRateLimiterTest, OverTimeTheRateHoldsWhateverThePhoneSends) {
  const struct {
    double sentPerSecond;
    std::size_t admittedInTenSeconds;
  } cases[] = {
      {10, 100},   // a busy person: everything
      {60, 600},   // exactly the rate: everything
      {120, 630},  // twice the rate: the burst, then 60 a second
      {1000, 630},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentPerSecond);
    VirtualScheduler clock;
    CommandRateLimiter limiter;
    const std::size_t admitted = admittedAtRate(limiter, clock, c.sentPerSecond, seconds(10));
    // A tolerance of 2 absorbs the rounding of steps such as 1/120 s to the clock's resolution.
    EXPECT_NEAR(static_cast<double>(admitted), static_cast<double>(c.admittedInTenSeconds), 2.0);
  }
}

TEST(CommandRateLimiterTest, DropsAreReportedAtMostOncePerSecondWithTheirCount) {
  VirtualScheduler clock;
  CommandRateLimiter limiter;
  std::vector<std::size_t> reports;
  std::size_t dropped = 0;
  // Past the burst most commands are dropped, and reports come at most once a second, so five
  // seconds must yield exactly five reports.
  for (int i = 0; i < 5000; ++i) {  // 1000 a second for 5 s
    const CommandRateLimiter::Verdict v = limiter.admit(clock.now());
    dropped += !v.admitted;
    if (v.dropsToReport > 0) reports.push_back(v.dropsToReport);
    clock.advance(milliseconds(1));
  }
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(reports.front(), 1u) << "the first drop is reported at once";
  std::size_t reported = 0;
  for (std::size_t r : reports) reported += r;
  EXPECT_LE(reported, dropped);
  EXPECT_GT(reported + 1000, dropped) << "what is not reported yet is at most a second's drops";
}

TEST(CommandRateLimiterTest, AClockThatStepsBackAddsNothing) {
  VirtualScheduler clock;
  CommandRateLimiter limiter;
  // The burst is drained at a time five seconds ahead; an earlier time, then that same later time
  // again, must refill nothing, so neither call is admitted.
  const MonoTime later = clock.now() + seconds(5);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(limiter.admit(later).admitted);
  EXPECT_FALSE(limiter.admit(clock.now()).admitted);
  EXPECT_FALSE(limiter.admit(later).admitted);
}

}  // namespace
}  // namespace cw::test
