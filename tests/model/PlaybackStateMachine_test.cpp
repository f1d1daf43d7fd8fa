/*
 * Tests the model's playback state machine against the fixture's `main` queue, whose clock moves
 * only when a test calls advance. A freshly made model starts at the top, and the default start
 * delay is 2 s. Every `driveTo` and every check goes through `state()`, which turns the model's
 * flags into one `State` and checks, each time it runs, the invariants that tie the flags
 * together. `TransitionTable` runs all six states against all seven events on a fresh model per
 * cell. The later tests pin down the countdown timing, cancellation, the order in which
 * notifications fire, voice activity and the effects of restart.
 */
#include <chrono>
#include <cmath>

#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

using namespace std::chrono_literals;

// The six states a maintainer can tell apart from the model's public flags; `state()` is the only
// place that maps flags to them.
enum class State { atTop, countingDown, playing, paused, scrubbingBackward, scrubbingForward };
// The order matters: it matches the seven columns of `Row::to` and the integer cast in
// `TransitionTable`.
enum class Event { toggle, restart, scrubReverse, scrubForward, countdownEnds, speech, silence };

// Readable labels, used only in `SCOPED_TRACE` messages.
const char* name(State s) {
  switch (s) {
    case State::atTop: return "at top";
    case State::countingDown: return "counting down";
    case State::playing: return "playing";
    case State::paused: return "paused";
    case State::scrubbingBackward: return "scrubbing backward";
    case State::scrubbingForward: return "scrubbing forward";
  }
  return "?";
}

// `m` starts as a fresh model. Tests that loop assign `make()` again so that each case starts at
// the top on the same queue and store.
class Playback : public ModelFixture {
 protected:
  std::unique_ptr<TeleprompterModel> m = make();

  // Scrubbing is checked first, and the sign of the direction splits backward from forward. A
  // model that is not moving is `atTop` only when `atStart` holds; otherwise it is paused. The
  // `EXPECT`s report a broken invariant without stopping the test.
  State state() const {
    bool p = m->isPlaying()(), c = m->isCountingDown()(), s = m->isScrubbing()(), top = m->atStart()();
    EXPECT_LE(int(p) + int(c) + int(s), 1) << "at most one of playing, counting down, scrubbing";
    EXPECT_TRUE(!top || (!p && !c && !s)) << "at the top only when standing";
    EXPECT_EQ(m->countdownEndDate()().has_value(), c) << "an end date only while counting down";
    if (p || c) {
      EXPECT_EQ(m->direction()(), 1.0) << "playing and counting down go forward";
    }
    if (s) return m->direction()() < 0 ? State::scrubbingBackward : State::scrubbingForward;
    if (p) return State::playing;
    if (c) return State::countingDown;
    return top ? State::atTop : State::paused;
  }

  // Reaches each state from a fresh model at the top with the default 2 s delay. Paused is reached
  // through playing, so the model has left the top. `ASSERT_EQ` in a void helper returns only from
  // the helper, so the caller carries on.
  void driveTo(State s) {
    switch (s) {
      case State::atTop: break;
      case State::countingDown: m->togglePlayPause(); break;
      case State::playing:
        m->togglePlayPause();
        // 2 s equals the default start delay, so the countdown ends exactly here and playing
        // begins.
        main.advance(2s);
        break;
      case State::paused:
        // Pausing straight from the countdown would also give paused, but this path also covers a
        // pause after real playback.
        driveTo(State::playing);
        m->togglePlayPause();
        break;
      case State::scrubbingBackward: m->scrubReverse(); break;
      case State::scrubbingForward: m->scrubForward(); break;
    }
    ASSERT_EQ(state(), s);
  }

  // `countdownEnds` only advances the clock by the default 2 s delay; in any state without a
  // pending countdown it changes nothing.
  void fire(Event e) {
    switch (e) {
      case Event::toggle: m->togglePlayPause(); break;
      case Event::restart: m->restart(); break;
      case Event::scrubReverse: m->scrubReverse(); break;
      case Event::scrubForward: m->scrubForward(); break;
      case Event::countdownEnds: main.advance(2s); break;
      case Event::speech: m->handleVoiceActivity(true); break;
      case Event::silence: m->handleVoiceActivity(false); break;
    }
  }
};

// Every state against every event (voice-activated mode, so speech and silence act).
// Each acting cell counts exactly one transition; restart also one scroll reset.
TEST_F(Playback, TransitionTable) {
  // `kNothing` marks a cell where the event must leave both the state and the transition token
  // unchanged.
  constexpr std::optional<State> kNothing = std::nullopt;
  using S = State;
  struct Row {
    State from;
    std::array<std::optional<State>, 7> to;  // toggle, restart, rev, fwd, countdown ends, speech, silence
  };
  // Example: the row `scrubbingBackward`, column rev, expects paused, because a second reverse
  // stops the scrub instead of reversing again. From paused or scrubbing, a toggle goes straight
  // to playing with no countdown.
  const std::vector<Row> table = {
      {S::atTop, {S::countingDown, S::atTop, S::scrubbingBackward, S::scrubbingForward, kNothing, S::countingDown, kNothing}},
      {S::countingDown, {S::paused, S::atTop, S::scrubbingBackward, S::scrubbingForward, S::playing, kNothing, S::paused}},
      {S::playing, {S::paused, S::atTop, S::scrubbingBackward, S::scrubbingForward, kNothing, kNothing, S::paused}},
      {S::paused, {S::playing, S::atTop, S::scrubbingBackward, S::scrubbingForward, kNothing, S::playing, kNothing}},
      {S::scrubbingBackward, {S::playing, S::atTop, S::paused, S::scrubbingForward, kNothing, S::playing, kNothing}},
      {S::scrubbingForward, {S::playing, S::atTop, S::scrubbingBackward, S::paused, kNothing, S::playing, kNothing}},
  };
  for (const Row& row : table) {
    for (int e = 0; e < 7; ++e) {
      SCOPED_TRACE(std::string(name(row.from)) + " / event " + std::to_string(e));
      main.advance(10s);  // let any countdown of the previous case run out
      // A fresh model per cell in voice-activated mode, so speech and silence act and no state
      // leaks from the previous cell.
      m = make();
      m->setScrollMode(ScrollMode::voiceActivated);
      driveTo(row.from);
      // Taking both tokens just before the event means the differences count only the event's own
      // effect.
      auto tokens = m->transitionToken()();
      auto resets = m->scrollResetToken()();
      fire(static_cast<Event>(e));
      const auto& expected = row.to[static_cast<size_t>(e)];
      // No expected state means the model must stay where `driveTo` left it.
      EXPECT_EQ(state(), expected.value_or(row.from));
      EXPECT_EQ(m->transitionToken()() - tokens, expected ? 1 : 0);
      // Only restart bumps the scroll reset token, even from `atTop`, where the state does not
      // change.
      EXPECT_EQ(m->scrollResetToken()() - resets, static_cast<Event>(e) == Event::restart ? 1 : 0);
    }
  }
}

TEST_F(Playback, CountdownRunsOnTheMainQueue) {
  // The end date is absolute on the queue's clock: the start time plus the 2 s default.
  MonoTime start = main.now();
  m->togglePlayPause();
  EXPECT_TRUE(m->isCountingDown()());
  ASSERT_TRUE(m->countdownEndDate()().has_value());
  EXPECT_EQ(*m->countdownEndDate()(), start + 2s);
  // Starting the countdown counts as one transition, and its end counts as a second one at 2000
  // ms.
  EXPECT_EQ(m->transitionToken()(), 1);
  // At 1999 ms the countdown is still pending; the next 1 ms reaches the end date exactly.
  main.advance(1999ms);
  EXPECT_FALSE(m->isPlaying()());
  main.advance(1ms);
  EXPECT_TRUE(m->isPlaying()());
  EXPECT_FALSE(m->isCountingDown()());
  EXPECT_EQ(m->transitionToken()(), 2);
  EXPECT_NE(m->pendingPlayTask(), nullptr) << "the spent item stays until the next cancellation";
}

// Each delay must start playback inside `togglePlayPause` itself, with no countdown state at all.
TEST_F(Playback, ZeroNegativeAndNaNDelaysPlayAtOnce) {
  for (double delay : {0.0, -3.0, std::nan("")}) {
    m = make();
    m->setStartDelaySeconds(delay);
    bool everCounting = false;
    // `everCounting` catches any true that `isCountingDown` publishes, however briefly it holds.
    auto t = m->isCountingDown().changes().sink([&](bool v) { everCounting |= v; });
    m->togglePlayPause();
    EXPECT_TRUE(m->isPlaying()());
    EXPECT_FALSE(everCounting);
    EXPECT_FALSE(m->countdownEndDate()().has_value());
  }
}

// 1e300 seconds far exceeds any duration type. The model must still be counting after 24 h instead
// of wrapping to an early or instant start.
TEST_F(Playback, HugeDelayDoesNotOverflow) {
  m->setStartDelaySeconds(1e300);
  m->togglePlayPause();
  EXPECT_TRUE(m->isCountingDown()());
  main.advance(24h);
  EXPECT_FALSE(m->isPlaying()());
}

// The toggles go countdown (token 1), paused (2), then playing (3). The third skips the countdown
// because the model is no longer at the top, and the cancelled countdown adds no fourth token
// after 5 s.
TEST_F(Playback, PauseDuringCountdownThenToggleSkipsTheCountdown) {
  m->togglePlayPause();
  m->togglePlayPause();
  EXPECT_EQ(state(), State::paused);
  m->togglePlayPause();
  EXPECT_TRUE(m->isPlaying()());
  main.advance(5s);
  EXPECT_TRUE(m->isPlaying()());
  EXPECT_EQ(m->transitionToken()(), 3) << "the cancelled countdown never ends";
}

TEST_F(Playback, RestartOrScrubCancelsThePendingCountdown) {
  // Pointers to member functions let one loop body run both cancelling operations.
  for (auto op : {&TeleprompterModel::restart, &TeleprompterModel::scrubForward}) {
    m = make();
    m->togglePlayPause();
    ((*m).*op)();
    // 3 s passes the 2 s end date, so a countdown that was not cancelled would have started
    // playback.
    main.advance(3s);
    EXPECT_FALSE(m->isPlaying()());
    EXPECT_EQ(m->pendingPlayTask(), nullptr);
  }
}

// The second reverse stops the scrub and keeps direction -1; a toggle then plays and resets the
// direction to 1.
TEST_F(Playback, SecondScrubReverseOnlyStopsTheScrub) {
  m->scrubReverse();
  m->scrubReverse();
  EXPECT_EQ(state(), State::paused);
  EXPECT_EQ(m->direction()(), -1.0);
  m->togglePlayPause();
  EXPECT_TRUE(m->isPlaying()());
  EXPECT_EQ(m->direction()(), 1.0);
}

// The token's subscriber runs before any flag changes, so it still sees playing. The
// `preTransition` getters keep that snapshot afterwards.
TEST_F(Playback, TransitionTokenIsTakenBeforeAnyFlagChanges) {
  driveTo(State::playing);
  bool playingAtToken = false;
  auto t = m->transitionToken().changes().sink([&](std::int64_t) { playingAtToken = m->isPlaying()(); });
  m->scrubReverse();
  EXPECT_TRUE(playingAtToken);
  EXPECT_TRUE(m->preTransitionWasPlaying());
  EXPECT_FALSE(m->preTransitionWasScrubbing());
  EXPECT_EQ(m->preTransitionDirection(), 1.0);
}

// The reset token is bumped last, so its subscriber already sees the top and forward direction,
// even though playback started out scrubbing backward.
TEST_F(Playback, RestartIncrementsTheResetTokenAfterAllFlags) {
  driveTo(State::scrubbingBackward);
  bool atStartWhenReset = false;
  double directionWhenReset = 0;
  auto t = m->scrollResetToken().changes().sink([&](std::int64_t) {
    atStartWhenReset = m->atStart()();
    directionWhenReset = m->direction()();
  });
  m->restart();
  EXPECT_TRUE(atStartWhenReset);
  EXPECT_EQ(directionWhenReset, 1.0);
}

// In manual and speech-tracked mode, speech changes no state and counts no transition.
TEST_F(Playback, VoiceActivityActsOnlyInVoiceActivatedMode) {
  for (ScrollMode mode : {ScrollMode::manual, ScrollMode::speechTracked}) {
    m = make();
    m->setScrollMode(mode);
    m->handleVoiceActivity(true);
    EXPECT_EQ(state(), State::atTop);
    EXPECT_EQ(m->transitionToken()(), 0);
  }
  m = make();
  m->setScrollMode(ScrollMode::voiceActivated);
  m->handleVoiceActivity(true);
  EXPECT_EQ(state(), State::countingDown) << "speech at the top starts the countdown";
}

// The default manual mode keeps the spoken position through a restart. Speech-tracked mode resets
// it to -1.0, the same value a fresh model reports.
TEST_F(Playback, RestartClearsTheSpokenPositionOnlyWhenSpeechTracked) {
  m->setSpeechScrollProportion(0.4);
  m->restart();
  EXPECT_EQ(m->speechScrollProportion()(), 0.4);
  m->setScrollMode(ScrollMode::speechTracked);
  m->restart();
  EXPECT_EQ(m->speechScrollProportion()(), -1.0);
}

// 500 and 3 are stored as given, with no clamping, and changing them is not a playback transition.
TEST_F(Playback, SpeedAndFontSizeAreStoredUnchangedWithoutTransition) {
  m->setSpeed(500);
  m->setFontSize(3);
  EXPECT_EQ(m->speed()(), 500);
  EXPECT_EQ(storedDouble("cw.speed"), 500);
  EXPECT_EQ(storedDouble("cw.fontSize"), 3);
  EXPECT_EQ(m->transitionToken()(), 0);
}

// Destroying a model with a pending countdown must leave nothing on the queue that could start a
// later model on the same queue and store.
TEST_F(Playback, ADestroyedModelsCountdownEndsWithItAndStartsNothingLater) {
  m->togglePlayPause();
  ASSERT_EQ(state(), State::countingDown);
  ASSERT_GT(main.pendingCount(), 0u);
  m.reset();
  // A model made afterwards on the same queue and store must not inherit the old countdown.
  m = make();
  // The recorder keeps only deliveries made after it is built, so any start during the advance
  // would show up.
  Recorder<bool> playing(m->isPlaying());
  main.advance(3s);  // past the old countdown's end
  EXPECT_EQ(state(), State::atTop);
  EXPECT_TRUE(playing.values.empty()) << "no start";
  EXPECT_EQ(main.pendingCount(), 0u) << "the old countdown ran out or was dropped";
}

}  // namespace
}  // namespace cw::test
