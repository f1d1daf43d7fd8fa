/*
 * Exercises ScrollEngine directly with hand-built ScrollInputs and a fixed base time. The engine
 * keeps a committed pixelOffset and an anchorDate; drawnOffset and currentOffset add the motion
 * the inputs call for since the anchor and clamp the sum, while the commit methods fold that
 * motion in and re-anchor. Transitions fold with the pre-transition snapshot, speed changes with
 * the old speed, and followSpeech steps part of the way toward a spoken position.
 */
#include "app/teleprompter/ScrollEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/fakes/ModelRig.h"
#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {

// Every case builds its times as kT0 plus an offset in seconds, negative ones included.
const MonoTime kT0 = MonoTime(std::chrono::hours(1000));

// Each helper sets only the flags and values named; every other field keeps the ScrollInputs
// defaults.
ScrollInputs playing(double speed) {
  ScrollInputs in;
  in.isPlaying = true;
  in.speed = speed;
  return in;
}
ScrollInputs scrubbing(double speed, double direction) {
  ScrollInputs in;
  in.isScrubbing = true;
  in.direction = direction;
  in.speed = speed;
  return in;
}
ScrollInputs idle(double speed = 20) {
  ScrollInputs in;
  in.speed = speed;
  return in;
}

struct FrameCase {
  std::string name;
  ScrollInputs in;
  double textHeight;
  double pixelOffset;
  double elapsed;  // seconds since the anchor
  double drawn;    // within [0, max(textHeight, 1)]
  double current;  // within [0, textHeight]
};

// Motion is speed × elapsed forward while playing, whatever the direction, and 2 × speed ×
// direction while scrubbing: a backward scrub of 1 s at 20 from 100 ends at 60. The drawn offset
// is clamped to [0, max(textHeight, 1)] and the current one to [0, textHeight], so a 0.5-point
// text draws at 1 but reads 0.5.
TEST(ScrollEngine, OffsetAtAFrame) {
  ScrollInputs countingDown = idle();
  countingDown.isCountingDown = true;
  ScrollInputs playingBackward = playing(20);
  playingBackward.direction = -1;  // playing always moves forward
  // Negative elapsed time moves backward and floors at 0; a finite speed whose doubled rate
  // overflows runs to the end, yet moves nothing at zero elapsed, while a NaN or infinite speed or
  // a NaN direction moves nothing at all.
  const std::vector<FrameCase> cases{
      {"playing 3 s at 20 from 100", playing(20), 1000, 100, 3, 160, 160},
      {"scrub backward doubles the rate", scrubbing(20, -1), 1000, 100, 1, 60, 60},
      {"scrub forward doubles the rate", scrubbing(20, 1), 1000, 100, 1, 140, 140},
      {"scrub backward past the top", scrubbing(20, -1), 1000, 10, 1, 0, 0},
      {"playing past the end", playing(20), 150, 100, 3, 150, 150},
      {"past the end of a text under 1 point", playing(20), 0.5, 0, 3, 1, 0.5},
      {"no text measured yet", playing(20), 0, 0, 3, 1, 0},
      {"paused: no motion", idle(), 1000, 100, 3, 100, 100},
      {"counting down: no motion", countingDown, 1000, 100, 3, 100, 100},
      {"speed 0", playing(0), 1000, 100, 3, 100, 100},
      {"playing ignores the direction", playingBackward, 1000, 100, 1, 120, 120},
      {"anchor in the future", playing(20), 1000, 100, -10, 0, 0},
      {"committed past a shrunken text", idle(), 50, 100, 0, 50, 50},
      {"a rate that overflows runs to the end", scrubbing(1e308, 1), 1000, 100, 1, 1000, 1000},
      {"an overflowing rate at the anchor itself", scrubbing(1e308, 1), 1000, 100, 0, 100, 100},
      {"NaN speed moves nothing", playing(kNaN), 1000, 100, 3, 100, 100},
      {"infinite speed moves nothing", playing(kInf), 1000, 100, 3, 100, 100},
      {"minus infinite speed moves nothing", scrubbing(-kInf, -1), 1000, 100, 3, 100, 100},
      {"NaN direction moves nothing", scrubbing(20, kNaN), 1000, 100, 3, 100, 100},
  };
  // scrollFrame must report the same offset as drawnOffset for every row.
  for (const auto& c : cases) {
    ScrollEngine engine(kT0, c.textHeight, c.pixelOffset);
    MonoTime t = kT0 + secs(c.elapsed);
    EXPECT_DOUBLE_EQ(engine.drawnOffset(c.in, t), c.drawn) << c.name;
    EXPECT_DOUBLE_EQ(engine.currentOffset(c.in, t), c.current) << c.name;
    EXPECT_DOUBLE_EQ(engine.scrollFrame(c.in, t).offset, c.drawn) << c.name;
  }
}

// The limit is applied before the floor of 0, so NaN and a negative limit both end at 0 and
// infinity ends at the limit.
TEST(ScrollEngine, ClampLimitsFirstThenFloorsAtZero) {
  EXPECT_EQ(ScrollEngine::clampInto(5, 10), 5);
  EXPECT_EQ(ScrollEngine::clampInto(15, 10), 10);
  EXPECT_EQ(ScrollEngine::clampInto(-3, 10), 0);
  EXPECT_EQ(ScrollEngine::clampInto(kNaN, 10), 0);
  EXPECT_EQ(ScrollEngine::clampInto(kInf, 10), 10);
  EXPECT_EQ(ScrollEngine::clampInto(5, -1), 0);  // a negative limit ends at 0
}

struct CountdownCase {
  std::string name;
  bool isCountingDown;
  double startDelay;
  std::optional<double> endIn;  // seconds from t
  double fraction;
};

// The fraction is the seconds left until countdownEndDate divided by startDelaySeconds, so 1.5 s
// of a 2 s delay gives 0.75. It is 0 outside a countdown, without an end date, past the end or
// with a zero or NaN delay, and it is not capped at 1: a delay lowered to 1 s with 1.5 s left
// gives 1.5.
TEST(ScrollEngine, CountdownFraction) {
  const std::vector<CountdownCase> cases{
      {"2 s delay, 1.5 s to go", true, 2, 1.5, 0.75},
      {"at the start", true, 2, 2, 1},
      {"at the end", true, 2, 0, 0},
      {"after the end", true, 2, -0.5, 0},
      {"delay 0", true, 0, 1.5, 0},
      {"NaN delay", true, kNaN, 1.5, 0},
      {"no end date", true, 2, std::nullopt, 0},
      {"not counting down", false, 2, 1.5, 0},
      {"delay lowered during the countdown", true, 1, 1.5, 1.5},
  };
  for (const auto& c : cases) {
    ScrollInputs in;
    in.isCountingDown = c.isCountingDown;
    in.startDelaySeconds = c.startDelay;
    if (c.endIn) in.countdownEndDate = kT0 + secs(*c.endIn);
    EXPECT_DOUBLE_EQ(ScrollEngine::countdownFraction(in, kT0), c.fraction) << c.name;
    ScrollEngine engine(kT0);
    EXPECT_DOUBLE_EQ(engine.scrollFrame(in, kT0).countdownFraction, c.fraction) << c.name;
  }
}

TEST(ScrollEngine, CountdownFractionWithAnEndDateFarAway) {
  ScrollInputs in;
  in.isCountingDown = true;
  in.startDelaySeconds = 2;
  in.countdownEndDate = MonoTime::max();
  // From the lowest representable time to MonoTime::max about 1.8e10 s remain, so with a 2 s delay
  // the fraction must come out near 9e9 rather than overflowing.
  EXPECT_GT(ScrollEngine::countdownFraction(in, MonoTime(Duration(std::numeric_limits<Duration::rep>::min()))), 1e9);
}

struct TransitionCase {
  std::string name;
  bool wasPlaying;
  bool wasScrubbing;
  double wasDirection;
  double speed;
  double textHeight;
  double pixelOffset;
  double elapsed;
  double committed;
};

// The fold reads the preTransition fields, not the current flags, which here say nothing moves: 2
// s of play at 30 from 100 commits 160. The anchor moves to now in every case, even when nothing
// was folded.
TEST(ScrollEngine, TransitionFoldsTheMotionBeforeIt) {
  const std::vector<TransitionCase> cases{
      {"pause after 2 s at 30", true, false, 1, 30, 1000, 100, 2, 160},
      {"nothing moved before", false, false, 1, 30, 1000, 100, 2, 100},
      {"end of a backward scrub", false, true, -1, 20, 1000, 100, 1, 60},
      {"end of a forward scrub", false, true, 1, 20, 1000, 100, 1, 140},
      {"backward scrub past the top", false, true, -1, 20, 1000, 10, 1, 0},
      {"playing past the end", true, false, 1, 20, 150, 100, 10, 150},
      {"no text measured: any fold gives 0", true, false, 1, 20, 0, 0, 3, 0},
      {"NaN speed keeps the offset", true, false, 1, kNaN, 1000, 100, 2, 100},
  };
  for (const auto& c : cases) {
    ScrollEngine engine(kT0, c.textHeight, c.pixelOffset);
    ScrollInputs in;  // after the transition nothing moves; the snapshot decides
    in.speed = c.speed;
    in.preTransitionWasPlaying = c.wasPlaying;
    in.preTransitionWasScrubbing = c.wasScrubbing;
    in.preTransitionDirection = c.wasDirection;
    MonoTime now = kT0 + secs(c.elapsed);
    engine.commitOffsetOnTransition(in, now);
    EXPECT_DOUBLE_EQ(engine.pixelOffset(), c.committed) << c.name;
    EXPECT_EQ(engine.anchorDate(), now) << c.name;  // in every case
  }
}

// The playing snapshot credits 3 s forward at 20, committing 60; after that the current backward
// scrub runs at 40 per second, so 1 s later the text is at 20.
TEST(ScrollEngine, BackwardScrubFromPlayingCreditsForwardThenMovesBackAtTwiceTheSpeed) {
  ScrollEngine engine(kT0, 1000, 0);
  ScrollInputs in = scrubbing(20, -1);
  in.preTransitionWasPlaying = true;
  engine.commitOffsetOnTransition(in, kT0 + secs(3));
  EXPECT_DOUBLE_EQ(engine.pixelOffset(), 60);
  EXPECT_DOUBLE_EQ(engine.drawnOffset(in, kT0 + secs(4)), 20);
}

// Motion since the anchor is credited at the old speed passed in, with the current mode and
// direction: a backward scrub of 1 s at the old 20 moves 2 × 20 = 40, from 100 to 60.
TEST(ScrollEngine, SpeedChangeCreditsTheMotionAtTheOldSpeed) {
  ScrollEngine engine(kT0, 1000, 0);
  ScrollInputs in = playing(50);
  engine.commitOffsetOnSpeedChange(in, 20, kT0 + secs(4));
  EXPECT_DOUBLE_EQ(engine.pixelOffset(), 80);
  EXPECT_EQ(engine.anchorDate(), kT0 + secs(4));
  EXPECT_DOUBLE_EQ(engine.drawnOffset(in, kT0 + secs(5)), 130);

  ScrollEngine scrub(kT0, 1000, 100);
  scrub.commitOffsetOnSpeedChange(scrubbing(50, -1), 20, kT0 + secs(1));
  EXPECT_DOUBLE_EQ(scrub.pixelOffset(), 60);
}

TEST(ScrollEngine, SpeedChangeWhilePausedChangesNothingNotEvenTheAnchor) {
  ScrollEngine engine(kT0, 1000, 100);
  engine.commitOffsetOnSpeedChange(idle(50), 20, kT0 + secs(4));
  EXPECT_DOUBLE_EQ(engine.pixelOffset(), 100);
  EXPECT_EQ(engine.anchorDate(), kT0);
}

TEST(ScrollEngine, ResetReturnsToTheTop) {
  ScrollEngine engine(kT0, 1000, 400);
  engine.resetScroll(kT0 + secs(2));
  EXPECT_EQ(engine.pixelOffset(), 0);
  EXPECT_EQ(engine.anchorDate(), kT0 + secs(2));
}

// Each call moves the offset by speechGain(smoothing) × (proportion × textHeight − offset) and
// re-anchors at the call's time: 0.57 × 500 = 285, then 285 + 0.57 × (600 − 285) = 464.55.
TEST(ScrollEngine, FollowSpeechStepsPartOfTheWay) {
  ScrollInputs in;
  in.scrollMode = ScrollMode::speechTracked;
  in.speechSmoothing = 60;
  ScrollEngine engine(kT0, 1000, 0);
  engine.followSpeech(in, 0.5, kT0 + secs(1));
  EXPECT_NEAR(engine.pixelOffset(), 285, 1e-9);
  EXPECT_EQ(engine.anchorDate(), kT0 + secs(1));
  engine.followSpeech(in, 0.6, kT0 + secs(2));
  EXPECT_NEAR(engine.pixelOffset(), 464.55, 1e-9);
}

// The gain is linear in smoothing, 0.15 + 0.007 × smoothing, so 60 gives 0.57.
TEST(ScrollEngine, SpeechGainRunsFromBaseToBasePlusSpan) {
  EXPECT_DOUBLE_EQ(ScrollEngine::speechGain(0), 0.15);
  EXPECT_DOUBLE_EQ(ScrollEngine::speechGain(60), 0.57);
  EXPECT_DOUBLE_EQ(ScrollEngine::speechGain(100), 0.85);
}

struct IgnoredSpeechCase {
  std::string name;
  ScrollMode mode;
  double proportion;
};

// A negative or NaN proportion, or any mode other than speechTracked, leaves both offset and
// anchor untouched.
TEST(ScrollEngine, FollowSpeechIgnoresOtherModesAndNoPosition) {
  const std::vector<IgnoredSpeechCase> cases{
      {"no spoken position", ScrollMode::speechTracked, -1},
      {"below 0", ScrollMode::speechTracked, -0.01},
      {"NaN", ScrollMode::speechTracked, kNaN},
      {"manual mode", ScrollMode::manual, 0.5},
      {"voice-activated mode", ScrollMode::voiceActivated, 0.5},
  };
  for (const auto& c : cases) {
    ScrollInputs in;
    in.scrollMode = c.mode;
    in.speechSmoothing = 60;
    ScrollEngine engine(kT0, 1000, 100);
    engine.followSpeech(in, c.proportion, kT0 + secs(1));
    EXPECT_EQ(engine.pixelOffset(), 100) << c.name;
    EXPECT_EQ(engine.anchorDate(), kT0) << c.name;
  }
}

// Proportion 3 targets 3000, and 900 + 0.85 × 2100 = 2685 is clamped to the 1000-point text; an
// infinite proportion also ends at 1000.
TEST(ScrollEngine, FollowSpeechIsClampedToTheText) {
  ScrollInputs in;
  in.scrollMode = ScrollMode::speechTracked;
  in.speechSmoothing = 100;
  ScrollEngine engine(kT0, 1000, 900);
  engine.followSpeech(in, 3, kT0);
  EXPECT_EQ(engine.pixelOffset(), 1000);
  engine.followSpeech(in, kInf, kT0);
  EXPECT_EQ(engine.pixelOffset(), 1000);
}

TEST(ScrollEngine, TextHeightChangeKeepsTheCommittedOffset) {
  ScrollEngine engine(kT0, 1000, 800);
  engine.setTextHeight(500);
  EXPECT_EQ(engine.pixelOffset(), 800);
  EXPECT_EQ(engine.drawnOffset(idle(), kT0), 500);  // limited only when drawn
}

TEST(ScrollEngine, SecondsBetweenDistantTimes) {
  EXPECT_DOUBLE_EQ(secondsBetween(kT0, kT0 + secs(3)), 3);
  EXPECT_DOUBLE_EQ(secondsBetween(kT0 + secs(3), kT0), -3);
  MonoTime lowest(Duration(std::numeric_limits<Duration::rep>::min()));
  EXPECT_GT(secondsBetween(lowest, MonoTime::max()), 1.8e10);  // no overflow: about 584 years
  EXPECT_LT(secondsBetween(MonoTime::max(), lowest), -1.8e10);
}

}  // namespace
}  // namespace cw::test
