/*
 * Wires a real model on the rig's virtual clock to a ScrollEngine through ScrollChangeHandlers,
 * and checks that each model change reaches the engine as the right commit. drawn() reads what the
 * view would draw now, while pixelOffset and anchorDate show what the handlers committed. Handlers
 * react only to real changes made after they exist, and stop reacting once destroyed.
 */
#include "app/teleprompter/ScrollChangeHandlers.h"

#include <gtest/gtest.h>

#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

// A view's scroll state wired to a real model on virtual time, text 1000 points high.
struct Wired : ModelRig {
  // The engine starts anchored at construction with a 1000-point text at offset 0. It is declared
  // before the handlers, so it is destroyed after them.
  ScrollEngine engine{main.now(), 1000, 0};
  std::unique_ptr<ScrollChangeHandlers> handlers;

  Wired() {
    // With no start delay, togglePlayPause starts playback at once instead of counting down.
    model->setStartDelaySeconds(0);
    handlers = std::make_unique<ScrollChangeHandlers>(*model, engine, main);
  }
  // Combines the model's current flags with the engine's committed state, as a frame would.
  [[nodiscard]] double drawn() const { return engine.drawnOffset(ScrollInputs::of(*model), main.now()); }
  void advance(double s) { main.advance(secs(s)); }
};

TEST(ScrollChangeHandlers, PauseFoldsAndResumeDoesNotJump) {
  Wired w;
  w.model->setSpeed(30);
  w.model->togglePlayPause();  // plays at once: no delay
  ASSERT_TRUE(w.model->isPlaying()());
  w.advance(2);
  // 2 s at 30 points per second from 0.
  EXPECT_DOUBLE_EQ(w.drawn(), 60);
  // Pausing folds the 60 points into pixelOffset and re-anchors at now, so time spent paused adds
  // nothing.
  w.model->togglePlayPause();  // pause
  EXPECT_DOUBLE_EQ(w.engine.pixelOffset(), 60);
  EXPECT_EQ(w.engine.anchorDate(), w.main.now());
  w.advance(5);
  EXPECT_DOUBLE_EQ(w.drawn(), 60);
  w.model->togglePlayPause();  // resume: the snapshot says nothing moved
  EXPECT_DOUBLE_EQ(w.engine.pixelOffset(), 60);
  EXPECT_EQ(w.engine.anchorDate(), w.main.now());
  w.advance(1);
  EXPECT_DOUBLE_EQ(w.drawn(), 90);
}

TEST(ScrollChangeHandlers, CountdownEndReAnchorsWhereTheTextStood) {
  Wired w;
  w.model->setStartDelaySeconds(2);
  w.model->togglePlayPause();
  ASSERT_TRUE(w.model->isCountingDown()());
  w.advance(0.5);
  ScrollFrame f = w.engine.scrollFrame(ScrollInputs::of(*w.model), w.main.now());
  EXPECT_DOUBLE_EQ(f.offset, 0);
  // 0.5 s into a 2 s delay leaves 1.5 s, so the strip shows 1.5 / 2 = 0.75.
  EXPECT_DOUBLE_EQ(f.countdownFraction, 0.75);
  w.advance(1.5);  // the countdown ends and playback starts
  ASSERT_TRUE(w.model->isPlaying()());
  EXPECT_EQ(w.engine.anchorDate(), w.main.now());
  w.advance(1);
  // Motion counts from the countdown's end, not from the toggle: 1 s at the model's speed of 20
  // points per second.
  EXPECT_DOUBLE_EQ(w.drawn(), 20);
}

TEST(ScrollChangeHandlers, BackwardScrubWhilePlaying) {
  Wired w;
  w.model->togglePlayPause();
  w.advance(2);
  // The scrub commits the 40 points played in 2 s at 20, then runs backward at twice that speed.
  w.model->scrubReverse();
  EXPECT_DOUBLE_EQ(w.engine.pixelOffset(), 40);
  w.advance(0.5);
  // 40 − 0.5 × 40 = 20.
  EXPECT_DOUBLE_EQ(w.drawn(), 20);
  w.advance(1);
  EXPECT_DOUBLE_EQ(w.drawn(), 0);  // never above the top
  w.model->scrubReverse();  // the same scrub again ends it
  EXPECT_FALSE(w.model->isScrubbing()());
  EXPECT_DOUBLE_EQ(w.engine.pixelOffset(), 0);
}

TEST(ScrollChangeHandlers, RestartReturnsToTheTop) {
  Wired w;
  w.model->togglePlayPause();
  w.advance(3);
  w.model->restart();  // transition first, then the reset
  EXPECT_EQ(w.engine.pixelOffset(), 0);
  EXPECT_EQ(w.engine.anchorDate(), w.main.now());
  // Restart leaves playback stopped, so the text stays at the top.
  w.advance(3);
  EXPECT_EQ(w.drawn(), 0);
}

TEST(ScrollChangeHandlers, SpeedChangeWhilePlayingAndWhilePaused) {
  Wired w;
  w.model->togglePlayPause();
  w.advance(4);
  // The 4 s already played are credited at the old speed of 20, giving 80, before 50 applies; 1 s
  // later the text stands at 80 + 50 = 130.
  w.model->setSpeed(50);
  EXPECT_DOUBLE_EQ(w.engine.pixelOffset(), 80);
  w.advance(1);
  EXPECT_DOUBLE_EQ(w.drawn(), 130);
  MonoTime anchor = w.engine.anchorDate();
  w.model->setSpeed(50);  // the same value again: no change
  EXPECT_EQ(w.engine.anchorDate(), anchor);
  EXPECT_DOUBLE_EQ(w.engine.pixelOffset(), 80);

  w.model->togglePlayPause();  // pause
  anchor = w.engine.anchorDate();
  w.advance(1);
  // While paused nothing moves, so a speed change leaves even the anchor where the pause put it.
  w.model->setSpeed(10);
  EXPECT_EQ(w.engine.anchorDate(), anchor);
}

TEST(ScrollChangeHandlers, SpeechFollowingOncePerRealChange) {
  Wired w;
  w.model->setScrollMode(ScrollMode::speechTracked);
  ASSERT_EQ(w.model->speechSmoothing()(), 60);
  // Smoothing 60 gives a gain of 0.57: half of the 1000-point text is 500, and the offset steps
  // 0.57 × 500 = 285 toward it.
  w.model->setSpeechScrollProportion(0.5);
  EXPECT_NEAR(w.engine.pixelOffset(), 285, 1e-9);
  // From 285 toward 600: 285 + 0.57 × 315 = 464.55.
  w.model->setSpeechScrollProportion(0.6);
  EXPECT_NEAR(w.engine.pixelOffset(), 464.55, 1e-9);
  w.model->setSpeechScrollProportion(0.6);  // published again: no step
  EXPECT_NEAR(w.engine.pixelOffset(), 464.55, 1e-9);
  MonoTime anchor = w.engine.anchorDate();
  w.advance(1);
  // −1 means no spoken position, so neither the offset nor the anchor moves.
  w.model->setSpeechScrollProportion(-1);
  EXPECT_NEAR(w.engine.pixelOffset(), 464.55, 1e-9);
  EXPECT_EQ(w.engine.anchorDate(), anchor);
}

TEST(ScrollChangeHandlers, SpeechProportionInManualModeMovesNothing) {
  Wired w;
  w.model->setSpeechScrollProportion(0.5);
  EXPECT_EQ(w.engine.pixelOffset(), 0);
}

TEST(ScrollChangeHandlers, NothingRunsForTheValuesPresentAtConstruction) {
  ModelRig rig;
  rig.model->setStartDelaySeconds(0);
  rig.model->togglePlayPause();  // tokens and flags already moved before the view exists
  rig.model->setScrollMode(ScrollMode::speechTracked);
  rig.model->setSpeechScrollProportion(0.5);
  MonoTime built = rig.main.now();
  ScrollEngine engine(built, 1000, 0);
  // Handlers built now take the playing state, speech mode and proportion as their starting point,
  // not as changes to act on.
  ScrollChangeHandlers handlers(*rig.model, engine, rig.main);
  rig.main.advance(secs(1));
  // Assigning what each value already holds is no change either.
  rig.model->setSpeed(rig.model->speed()());
  rig.model->setSpeechScrollProportion(0.5);
  EXPECT_EQ(engine.pixelOffset(), 0);
  EXPECT_EQ(engine.anchorDate(), built);
}

TEST(ScrollChangeHandlers, DestroyedHandlersNoLongerTouchTheEngine) {
  Wired w;
  // Once destroyed the handlers must no longer react: later toggles and restarts leave the anchor
  // where the engine was built, 1 s before now.
  w.handlers.reset();
  w.advance(1);
  w.model->togglePlayPause();
  w.model->restart();
  EXPECT_EQ(w.engine.anchorDate(), w.main.now() - secs(1));
}

}  // namespace
}  // namespace cw::test
