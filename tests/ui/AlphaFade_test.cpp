/*
 * Checks AlphaFade against a VirtualScheduler whose clock moves only when a test advances it, so
 * every step and completion can be counted at exact times. Each test starts a fade with a
 * Recorder's callbacks, advances virtual time, and checks the values delivered, the completion
 * count and whether the fade still runs. Superseded, cancelled or destroyed fades must deliver
 * nothing more.
 */
#include "platform/ui/AlphaFade.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/VirtualScheduler.h"
#include "tests/ui/detail/QtTestSupport.h"

namespace cw {
namespace {

using test::secs;

// Collects every step value and counts completions; the callbacks capture this, so a Recorder must
// outlive any step still queued for it.
struct Recorder {
  std::vector<double> steps;
  int done = 0;
  std::function<void(double)> step() {
    return [this](double a) { steps.push_back(a); };
  }
  std::function<void()> finish() {
    return [this] { ++done; };
  }
};

TEST(AlphaFade, StepsLinearlyOverTheDurationAndEndsExactlyAtTheTarget) {
  VirtualScheduler main;
  AlphaFade fade(main);
  Recorder r;
  fade.start(1.0, 0.0, secs(0.25), r.step(), r.finish());
  EXPECT_TRUE(r.steps.empty()) << "the first step comes on a later turn";
  main.advance(secs(0.125));
  ASSERT_FALSE(r.steps.empty());
  EXPECT_NEAR(r.steps.back(), 0.5, 0.07);
  EXPECT_EQ(r.done, 0);
  EXPECT_TRUE(fade.isRunning());
  main.advance(secs(0.125));
  EXPECT_EQ(r.steps.back(), 0.0);
  EXPECT_EQ(r.done, 1);
  EXPECT_FALSE(fade.isRunning());
  // Strictly falling values show that each step moves toward the target and none repeats.
  for (std::size_t i = 1; i < r.steps.size(); ++i) EXPECT_LT(r.steps[i], r.steps[i - 1]);
  // About 60 steps a second.
  EXPECT_GE(r.steps.size(), 14u);
  // 0.25 s at about 60 steps a second gives 15, so 14 to 16 allows one step either way.
  EXPECT_LE(r.steps.size(), 16u);
  // A further second with nothing new and nothing pending shows the completion runs once and the
  // fade leaves no work behind.
  main.advance(secs(1));
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(main.pendingCount(), 0u);
}

TEST(AlphaFade, ADurationThatIsNoMultipleOfTheStepEndsOnTime) {
  VirtualScheduler main;
  AlphaFade fade(main);
  Recorder r;
  fade.start(0.0, 1.0, secs(0.35), r.step(), r.finish());
  // 0.35 s is no whole number of 1/60 s steps; at 0.349 s it must not have finished and 0.001 s
  // later it must, landing exactly on 1.0.
  main.advance(secs(0.349));
  EXPECT_EQ(r.done, 0);
  main.advance(secs(0.001));
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.steps.back(), 1.0);
}

TEST(AlphaFade, ZeroOrNegativeDurationsDeliverTheTargetOnTheNextTurn) {
  for (double d : {0.0, -1.0}) {
    VirtualScheduler main;
    AlphaFade fade(main);
    Recorder r;
    fade.start(0.3, 1.0, secs(d), r.step(), r.finish());
    EXPECT_TRUE(r.steps.empty());
    // The single step is the target itself, 1.0, never the start value 0.3.
    main.runUntilIdle();
    EXPECT_EQ(r.steps, std::vector<double>{1.0}) << d;
    EXPECT_EQ(r.done, 1);
  }
}

TEST(AlphaFade, ANewStartSupersedesTheFadeInProgress) {
  VirtualScheduler main;
  AlphaFade fade(main);
  Recorder older, newer;
  fade.start(1.0, 0.0, secs(0.25), older.step(), older.finish());
  auto firstGeneration = fade.generation();
  main.advance(secs(0.1));
  std::size_t olderSteps = older.steps.size();
  // The new fade starts from the last value the old one delivered; its higher generation marks it
  // as the current fade.
  fade.start(older.steps.back(), 1.0, secs(0.25), newer.step(), newer.finish());
  EXPECT_GT(fade.generation(), firstGeneration);
  main.advance(secs(1));
  EXPECT_EQ(older.steps.size(), olderSteps) << "no step of the older fade after the new start";
  EXPECT_EQ(older.done, 0) << "the older completion never runs";
  EXPECT_EQ(newer.done, 1);
  EXPECT_EQ(newer.steps.back(), 1.0);
}

TEST(AlphaFade, CancelStopsWhereItIsAndDropsTheCompletion) {
  VirtualScheduler main;
  AlphaFade fade(main);
  Recorder r;
  fade.start(0.0, 1.0, secs(0.25), r.step(), r.finish());
  main.advance(secs(0.05));
  fade.cancel();
  std::size_t steps = r.steps.size();
  main.advance(secs(1));
  EXPECT_EQ(r.steps.size(), steps);
  EXPECT_EQ(r.done, 0);
  EXPECT_FALSE(fade.isRunning());
}

TEST(AlphaFade, ACompletionMayStartTheNextFade) {
  VirtualScheduler main;
  AlphaFade fade(main);
  Recorder second;
  int firstDone = 0;
  // The completion starts a second fade on the same object from inside its own callback, and that
  // second fade must still run to its end.
  fade.start(1.0, 0.0, secs(0.1), [](double) {}, [&] {
    ++firstDone;
    fade.start(0.0, 1.0, secs(0.1), second.step(), second.finish());
  });
  main.advance(secs(1));
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(second.done, 1);
  EXPECT_EQ(second.steps.back(), 1.0);
}

TEST(AlphaFade, StepsPendingWhenTheFadeGoesAwayDoNothing) {
  VirtualScheduler main;
  Recorder r;
  {
    AlphaFade fade(main);
    fade.start(0.0, 1.0, secs(0.25), r.step(), r.finish());
    // The fade is destroyed with steps still queued on the scheduler; those steps must deliver
    // nothing once it is gone.
    main.advance(secs(0.05));
  }
  std::size_t steps = r.steps.size();
  main.advance(secs(1));
  EXPECT_EQ(r.steps.size(), steps);
  EXPECT_EQ(r.done, 0);
}

}  // namespace
}  // namespace cw
