/*
 * Tests MovieTimeline, which after start(origin) maps nanosecond capture times to 90 kHz video
 * ticks and decides how each audio block is placed. Video ticks count from the origin and must
 * strictly increase. Audio is cut at the origin, and the first kept block carries the anchor
 * offset. Later blocks follow a running frame count, with silence added for gaps and overlapping
 * frames skipped.
 */
#include "platform/media/detail/MovieTimeline.h"

#include <gtest/gtest.h>

namespace cw::detail {
namespace {

// All times are nanoseconds; the origin sits at 100 s so that times before it stay positive.
constexpr std::int64_t kSec = 1'000'000'000;
constexpr std::int64_t kOrigin = 100 * kSec;

TEST(MovieTimeline, videoTicksCountFromTheStartAndMustIncrease) {
  MovieTimeline t;
  EXPECT_EQ(t.videoTicks(kOrigin), std::nullopt);  // not started
  t.start(kOrigin);
  // At 90000 ticks a second, kSec / 30 is 33333333 ns, which rounds to 3000 ticks. Adding 5000 ns
  // gives 3000.45, still 3000, so it is refused as not increasing. Five hours is 1620000000 ticks.
  struct Case {
    std::int64_t time;
    std::optional<std::int64_t> ticks;
  } cases[] = {
      {kOrigin - 1, std::nullopt},                 // before the start
      {kOrigin, 0},                                // the first frame
      {kOrigin, std::nullopt},                     // same time again
      {kOrigin + kSec / 30, 3000},                 // one frame at 30 fps
      {kOrigin + kSec / 60, std::nullopt},         // earlier than the last kept
      {kOrigin + kSec / 30 + 5000, std::nullopt},  // rounds to the same tick
      {kOrigin + kSec / 15, 6000},
      {kOrigin + 5 * 3600 * kSec, 5LL * 3600 * 90000},  // hours later: no overflow
  };
  // On failure the message shows the time relative to the origin.
  for (const Case& c : cases) EXPECT_EQ(t.videoTicks(c.time), c.ticks) << c.time - kOrigin;
}

TEST(MovieTimeline, audioIsTrimmedToTheStartAndAnchoredThere) {
  struct Case {
    const char* what;
    std::int64_t time;
    bool keep;
    std::size_t skip;
    std::int64_t anchor;
  } cases[] = {
      {"wholly before", kOrigin - kSec, false, 0, 0},
      {"ends at the start", kOrigin - kSec * 1024 / 48000, false, 0, 0},
      {"straddles: 100 frames before", kOrigin - kSec * 100 / 48000, true, 100, 0},
      {"at the start", kOrigin, true, 0, 0},
      {"after the start", kOrigin + kSec / 10, true, 0, kSec / 10},
  };
  for (const Case& c : cases) {
    MovieTimeline t;
    t.start(kOrigin);
    const AudioPlacement p = t.placeAudio(c.time, 1024, 48000);
    EXPECT_EQ(p.keep, c.keep) << c.what;
    if (!c.keep) continue;
    EXPECT_EQ(p.skipFrames, c.skip) << c.what;
    EXPECT_EQ(p.silenceFrames, 0u) << c.what;
    ASSERT_TRUE(p.anchorOffset) << c.what;
    // 21000 ns is just over one 48 kHz frame, which lasts 20833 ns.
    EXPECT_NEAR(double(*p.anchorOffset), double(c.anchor), 21000.0) << c.what;  // within a frame
  }
}

TEST(MovieTimeline, laterBlocksFollowTheCountFillingGapsAndCuttingOverlaps) {
  MovieTimeline t;
  EXPECT_FALSE(t.placeAudio(kOrigin, 1024, 48000).keep);  // not started
  t.start(kOrigin);
  // kSec * 1024 / 48000 is 21333333 ns, one 1024-frame block.
  const std::int64_t block = kSec * 1024 / 48000;
  ASSERT_TRUE(t.placeAudio(kOrigin, 1024, 48000).keep);
  struct Case {
    const char* what;
    std::int64_t time;
    std::size_t frames;
    bool keep;
    std::size_t skip, silence;
  } cases[] = {
      {"on time", kOrigin + block, 1024, true, 0, 0},
      {"jitter within the slack", kOrigin + 2 * block + 5'000'000, 1024, true, 0, 0},
      {"one block lost", kOrigin + 4 * block, 1024, true, 0, 1024},
      {"repeats the last block", kOrigin + 4 * block, 1024, false, 0, 0},
      // Expected at 5 blocks: 25 ms early, so 1200 frames were placed already.
      {"overlaps by 25 ms", kOrigin + 5 * block - 25'000'000, 4096, true, 1200, 0},
      {"after the overlap", kOrigin + 5 * block - 25'000'000 + 4 * block, 1024, true, 0, 0},
  };
  // A tolerance of one frame allows for rounding between nanoseconds and frames; only the first
  // block gets an anchor.
  for (const Case& c : cases) {
    const AudioPlacement p = t.placeAudio(c.time, c.frames, 48000);
    EXPECT_EQ(p.keep, c.keep) << c.what;
    if (!c.keep) continue;
    EXPECT_NEAR(double(p.skipFrames), double(c.skip), 1) << c.what;
    EXPECT_NEAR(double(p.silenceFrames), double(c.silence), 1) << c.what;
    EXPECT_FALSE(p.anchorOffset) << c.what;
  }
  // A zero rate or an empty block is never kept, even after start.
  EXPECT_FALSE(t.placeAudio(kOrigin + 10 * block, 1024, 0).keep);
  EXPECT_FALSE(t.placeAudio(kOrigin + 10 * block, 0, 48000).keep);
}

}  // namespace
}  // namespace cw::detail
