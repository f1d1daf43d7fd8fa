/*
 * Unit tests for SpeechTracker's session lifecycle: start, stop, reset, script loads and cycling
 * after final results, errors or age. They also cover refusals, matching of partial transcripts to
 * word indices and status changes, error back-off, audio routing across threads, and a recognizer
 * that loads lazily. The fixture records every emitted status, confirmed index and tracking flag
 * through sinks, so tests can compare exact sequences. Results from a FakeSpeechRecognizer task
 * take effect only after the main VirtualScheduler runs, so each test drains or advances it before
 * checking.
 */
#include "app/handsfree/SpeechTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/LazySpeechRecognizer.h"
#include "tests/fakes/FakePermissionProvider.h"
#include "tests/fakes/FakeSpeechRecognizer.h"

namespace cw::test {
namespace {

constexpr const char* kTrackerScript =
    "Good morning everyone and welcome to the show\n"
    "Today we will talk about the weather and the news";  // 18 words, 2 lines

class SpeechTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // changes() does not replay the current value: after a bare start() the tracking_ list holds
    // only true. The returned tokens are kept in tokens_ for the fixture's lifetime.
    tokens_.push_back(tracker_->status().changes().sink([this](TrackingStatus s) { statuses_.push_back(s); }));
    tokens_.push_back(tracker_->confirmedWordIndex().changes().sink([this](long i) { indices_.push_back(i); }));
    tokens_.push_back(tracker_->isTracking().changes().sink([this](bool t) { tracking_.push_back(t); }));
  }
  // Clears statuses_ and indices_ so tests see only what follows the start. tracking_ keeps the
  // true from the start.
  void startTracking() {
    tracker_->loadScript(kTrackerScript);
    tracker_->start();
    ASSERT_TRUE(tracker_->isTracking().get());
    statuses_.clear();
    indices_.clear();
  }
  FakeSpeechRecognizer::Task& task() { return recognizer_->lastTask(); }
  // Only the first record with the given message decides the result: its level, category and
  // subsystem must all match. With no such record it returns false.
  bool logged(const std::string& message, LogLevel level) {
    for (const auto& r : logs_.sink().records())
      if (r.message == message)
        return r.level == level && r.category == "SpeechTracker" && r.subsystem == kAppLogSubsystem;
    return false;
  }

  // Members are built in declaration order, so logs_, main_, recognizer_ and permissions_ exist
  // before tracker_ uses them. They are destroyed in reverse, so the tracker goes before the
  // scheduler and the recognizer.
  ScopedLogCapture logs_;
  VirtualScheduler main_;
  std::shared_ptr<FakeSpeechRecognizer> recognizer_ = std::make_shared<FakeSpeechRecognizer>();
  FakePermissionProvider permissions_;
  // Held by unique_ptr so a test can destroy the tracker while its task still exists.
  std::unique_ptr<SpeechTracker> tracker_ = std::make_unique<SpeechTracker>(recognizer_, permissions_, main_);
  CancellableBag tokens_;
  std::vector<TrackingStatus> statuses_;
  std::vector<long> indices_;
  std::vector<bool> tracking_;
};

// Each status's raw value is its display text and parses back to the same status.
TEST(TrackingStatus, RawValuesAreTheShownTexts) {
  struct Case {
    TrackingStatus status;
    const char* raw;
  };
  for (Case c : {Case{TrackingStatus::idle, "Idle"}, Case{TrackingStatus::listening, "Listening\u2026"},
                 Case{TrackingStatus::tracking, "Tracking position"},
                 Case{TrackingStatus::offScript, "Off-script \u2014 holding position"},
                 Case{TrackingStatus::reAnchoring, "Re-anchoring\u2026"},
                 Case{TrackingStatus::error, "Recognition error"},
                 Case{TrackingStatus::noPermission, "Speech permission denied"}}) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(rawValue(c.status), c.raw);
    EXPECT_EQ(trackingStatusFromRawValue(c.raw), c.status);
  }
  // Near misses parse to nullopt: three ASCII dots for the ellipsis, lower case, a hyphen for the
  // em dash, or an empty string.
  for (const char* other : {"", "Listening...", "idle", "Off-script - holding position"})
    EXPECT_EQ(trackingStatusFromRawValue(other), std::nullopt) << other;
}

TEST_F(SpeechTrackerTest, StartsIdle) {
  EXPECT_FALSE(tracker_->isTracking().get());
  EXPECT_EQ(tracker_->status().get(), TrackingStatus::idle);
  EXPECT_EQ(tracker_->confirmedWordIndex().get(), 0);
  EXPECT_EQ(tracker_->scrollProportion().get(), 0);
  // Defaults before any script: a look-ahead of 0.15 lines, one line in all, and a search window
  // base of 20.
  EXPECT_EQ(tracker_->lookAheadLines(), 0.15);
  EXPECT_EQ(tracker_->totalLineCount(), 1);
  EXPECT_EQ(tracker_->searchWindowBase(), 20);
  EXPECT_EQ(tracker_->recognitionSessionID(), 0u);
  EXPECT_FALSE(tracker_->vadIsSpeaking());
  EXPECT_TRUE(recognizer_->requests.empty());  // no session before start
}

TEST_F(SpeechTrackerTest, StartOpensASessionWithOnDevicePartialResultsAndNoPunctuation) {
  tracker_->start();
  ASSERT_EQ(recognizer_->requests.size(), 1u);
  // The session asks for on-device recognition, partial results and no punctuation.
  const auto& options = recognizer_->requests[0]->options;
  EXPECT_TRUE(options.requiresOnDeviceRecognition);
  EXPECT_TRUE(options.shouldReportPartialResults);
  EXPECT_FALSE(options.addsPunctuation);
  ASSERT_EQ(recognizer_->tasks.size(), 1u);
  EXPECT_EQ(task().request, recognizer_->requests[0]);
  EXPECT_EQ(tracker_->recognitionRequest(), recognizer_->requests[0]);
  // sessionStartDate is the scheduler time of the start, which later age checks measure from.
  EXPECT_EQ(tracker_->sessionStartDate(), main_.now());
  EXPECT_EQ(tracking_, std::vector<bool>{true});
  EXPECT_EQ(statuses_, std::vector<TrackingStatus>{TrackingStatus::listening});
  EXPECT_TRUE(logged("Speech tracking started", LogLevel::debug));

  tracker_->start();  // while tracking: nothing
  EXPECT_EQ(recognizer_->requests.size(), 1u);
  EXPECT_EQ(statuses_.size(), 1u);
}

// Authorization is asked first, recognizer or not: every answer but authorized refuses.
TEST_F(SpeechTrackerTest, RefusedOrUnavailableStartsDoNotTrack) {
  struct Case {
    const char* name;
    bool haveRecognizer;
    SpeechAuthorizationStatus authorization;
    bool available;
    TrackingStatus status;
    const char* log;
  };
  using A = SpeechAuthorizationStatus;
  const char* const kRefused = "Speech recognition not authorized";
  const char* const kUnavailable = "SFSpeechRecognizer unavailable";
  // "unavailable and denied" and the "no recognizer" rows show that authorization is checked
  // first. Any answer but authorized yields noPermission even when the recognizer is missing or
  // unavailable.
  const Case cases[] = {
      {"denied", true, A::denied, true, TrackingStatus::noPermission, kRefused},
      {"restricted", true, A::restricted, true, TrackingStatus::noPermission, kRefused},
      {"undecided", true, A::notDetermined, true, TrackingStatus::noPermission, kRefused},
      {"unavailable", true, A::authorized, false, TrackingStatus::error, kUnavailable},
      {"unavailable and denied", true, A::denied, false, TrackingStatus::noPermission, kRefused},
      {"no recognizer", false, A::authorized, true, TrackingStatus::error, kUnavailable},
      {"no recognizer and denied", false, A::denied, true, TrackingStatus::noPermission, kRefused},
      {"no recognizer and restricted", false, A::restricted, true, TrackingStatus::noPermission, kRefused},
      {"no recognizer and undecided", false, A::notDetermined, true, TrackingStatus::noPermission, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs_.sink().clear();
    auto recognizer = std::make_shared<FakeSpeechRecognizer>();
    recognizer->available = c.available;
    FakePermissionProvider permissions;
    permissions.speech = c.authorization;
    SpeechTracker tracker(c.haveRecognizer ? recognizer : nullptr, permissions, main_);
    tracker.start();
    EXPECT_FALSE(tracker.isTracking().get());
    EXPECT_EQ(tracker.status().get(), c.status);
    EXPECT_TRUE(logged(c.log, LogLevel::error));
    // A refused start writes exactly one log line, at error level.
    EXPECT_EQ(logs_.sink().records().size(), 1u) << "one refusal, one line";
    EXPECT_TRUE(recognizer->requests.empty());
    EXPECT_EQ(tracker.recognitionRequest(), nullptr);
    tracker.stop();  // while stopped: the status survives
    EXPECT_EQ(tracker.status().get(), c.status);
    tracker.loadScript(kTrackerScript);  // no session to restart
    EXPECT_TRUE(recognizer->requests.empty());
    // Granted later, a start with a usable recognizer tracks.
    permissions.speech = A::authorized;
    tracker.start();
    // Permission alone is not enough: the recognizer must be present and available.
    EXPECT_EQ(tracker.isTracking().get(), c.haveRecognizer && c.available);
  }
}

TEST_F(SpeechTrackerTest, StopEndsTheSession) {
  startTracking();
  auto request = recognizer_->requests.back();
  const auto id = tracker_->recognitionSessionID();
  tracker_->stop();
  // Stopping moves the session ID on, so callbacks still queued from the ended task are ignored.
  EXPECT_EQ(tracker_->recognitionSessionID(), id + 1);
  EXPECT_TRUE(task().cancelled());
  EXPECT_TRUE(request->ended());
  EXPECT_EQ(tracker_->recognitionRequest(), nullptr);
  EXPECT_FALSE(tracker_->sessionStartDate());
  EXPECT_FALSE(tracker_->isTracking().get());
  EXPECT_EQ(statuses_, std::vector<TrackingStatus>{TrackingStatus::idle});
  EXPECT_TRUE(logged("Speech tracking stopped", LogLevel::debug));

  logs_.sink().clear();
  tracker_->stop();
  // A second stop leaves the ID unchanged and logs nothing.
  EXPECT_EQ(tracker_->recognitionSessionID(), id + 1);
  EXPECT_TRUE(logs_.sink().records().empty());
}

TEST_F(SpeechTrackerTest, ResultsAreMatchedOnTheMainQueue) {
  startTracking();
  // Delivery from another thread only posts work to the main queue.
  std::thread delivery([this] { task().partial("good morning everyone"); });
  delivery.join();
  EXPECT_EQ(tracker_->confirmedWordIndex().get(), 0);  // not yet: waits for the main queue
  main_.runUntilIdle();
  EXPECT_EQ(indices_, std::vector<long>{2});
  EXPECT_EQ(tracker_->confirmedCharOffset().get(), 13);
  // The proportion is (line + word within its line / words in that line + look-ahead) / line
  // count. For word 2: (0 + 2/8 + 0.15) / 2 = 0.2.
  EXPECT_DOUBLE_EQ(tracker_->scrollProportion().get(), (2.0 / 8 + 0.15) / 2);
  EXPECT_EQ(statuses_, std::vector<TrackingStatus>{TrackingStatus::tracking});
  EXPECT_EQ(recognizer_->tasks.size(), 1u);  // a partial result keeps the session
}

// An unmatched result reports offScript while the detector is silent, and reAnchoring while it
// hears speech. Neither result moves the index.
TEST_F(SpeechTrackerTest, OffScriptStatusFollowsTheDetector) {
  startTracking();
  task().partial("zebra");
  main_.runUntilIdle();
  tracker_->setVadIsSpeaking(true);
  task().partial("zebra crossing");
  main_.runUntilIdle();
  EXPECT_EQ(statuses_, (std::vector<TrackingStatus>{TrackingStatus::offScript, TrackingStatus::reAnchoring}));
  EXPECT_TRUE(indices_.empty());
  // The streak of misses is timed from this result.
  EXPECT_EQ(tracker_->noMatchStreakStart(), main_.now());
}

TEST_F(SpeechTrackerTest, CallbacksOfEndedSessionsChangeNothing) {
  struct Case {
    const char* name;
    void (*end)(SpeechTracker&);
  };
  // Each case ends the session in a different way. A partial posted before the end, and a final
  // and a failure sent after it, must then change nothing.
  for (const Case& c : {Case{"cycled", [](SpeechTracker& t) { t.cycleRecognitionSession(); }},
                        Case{"stopped", [](SpeechTracker& t) { t.stop(); }},
                        Case{"reset", [](SpeechTracker& t) { t.reset(); }},
                        Case{"script loaded", [](SpeechTracker& t) { t.loadScript(kTrackerScript); }}}) {
    SCOPED_TRACE(c.name);
    auto recognizer = std::make_shared<FakeSpeechRecognizer>();
    SpeechTracker tracker(recognizer, permissions_, main_);
    tracker.loadScript(kTrackerScript);
    tracker.start();
    auto old = recognizer->tasks.back();
    old->partial("good morning everyone");  // posted before the end, run after it
    c.end(tracker);
    old->final("good morning everyone and welcome");
    old->fail("late");
    // The snapshot is taken after the end, since cycling, reset and loading a script may open a
    // task themselves.
    const auto tasks = recognizer->tasks.size();
    main_.runUntilIdle();
    EXPECT_EQ(tracker.confirmedWordIndex().get(), 0);
    EXPECT_EQ(recognizer->tasks.size(), tasks);  // no cycle either
    EXPECT_FALSE(logged("Recognition error: late", LogLevel::error));
  }
}

TEST_F(SpeechTrackerTest, FinalResultIsProcessedThenTheSessionCycles) {
  startTracking();
  const auto id = tracker_->recognitionSessionID();
  auto first = recognizer_->requests.back();
  // The final result is matched first, to index 2. Only then is the task cancelled, its request
  // ended and a new session opened.
  task().final("good morning everyone");
  main_.runUntilIdle();
  EXPECT_EQ(tracker_->confirmedWordIndex().get(), 2);
  EXPECT_EQ(tracker_->recognitionSessionID(), id + 1);
  EXPECT_EQ(recognizer_->tasks.size(), 2u);
  EXPECT_TRUE(recognizer_->tasks[0]->cancelled());
  EXPECT_TRUE(first->ended());
  EXPECT_EQ(tracker_->recognitionRequest(), recognizer_->requests.back());
  EXPECT_TRUE(tracker_->isTracking().get());
  EXPECT_EQ(tracker_->status().get(), TrackingStatus::tracking);  // the status stays
  EXPECT_TRUE(logged("Recognition session cycled — confirmed index: 2", LogLevel::debug));

  // The new session's transcript starts afresh; the position holds.
  task().partial("and welcome to");
  main_.runUntilIdle();
  EXPECT_EQ(tracker_->confirmedWordIndex().get(), 5);
}

TEST_F(SpeechTrackerTest, ResultWithErrorIsProcessedLoggedAndCyclesOnce) {
  startTracking();
  // A result carrying an error is both matched and logged, and it causes a single new session, not
  // two.
  task().deliver(RecognitionResult{"good morning everyone", false}, RecognitionError{"The audio stream broke"});
  main_.runUntilIdle();
  EXPECT_EQ(tracker_->confirmedWordIndex().get(), 2);
  EXPECT_TRUE(logged("Recognition error: The audio stream broke", LogLevel::error));
  EXPECT_EQ(recognizer_->tasks.size(), 2u);
  EXPECT_EQ(tracker_->status().get(), TrackingStatus::tracking);
}

TEST_F(SpeechTrackerTest, AnErrorCyclesAndKeepsTheStatus) {
  startTracking();
  task().fail("No speech detected");
  main_.runUntilIdle();
  EXPECT_EQ(recognizer_->tasks.size(), 2u);
  // A plain error opens a new session without emitting any status.
  EXPECT_TRUE(statuses_.empty());
  EXPECT_TRUE(tracker_->isTracking().get());
}

TEST_F(SpeechTrackerTest, RepeatedErrorsBackOff) {
  startTracking();
  task().fail("model missing");
  main_.runUntilIdle();
  ASSERT_EQ(recognizer_->tasks.size(), 2u);  // the first restart is at once

  // Each further error in a row waits longer: 0.5 s, 1 s, 2 s, ... up to 8 s.
  const double waits[] = {0.5, 1, 2, 4, 8, 8};
  for (double wait : waits) {
    SCOPED_TRACE(wait);
    const auto tasks = recognizer_->tasks.size();
    task().fail("model missing");
    main_.runUntilIdle();
    EXPECT_EQ(recognizer_->tasks.size(), tasks);
    // While a delayed start is pending there is no request, so audio is dropped.
    EXPECT_EQ(tracker_->recognitionRequest(), nullptr);  // audio goes nowhere meanwhile
    // The two advances bracket the restart within 0.01 s either side of the expected delay.
    main_.advance(durationFromSeconds(wait - 0.01));
    EXPECT_EQ(recognizer_->tasks.size(), tasks);
    main_.advance(durationFromSeconds(0.02));
    EXPECT_EQ(recognizer_->tasks.size(), tasks + 1);
  }

  // A result ends the run of errors.
  task().partial("good morning everyone");
  main_.runUntilIdle();
  task().fail("once");
  main_.runUntilIdle();
  EXPECT_EQ(recognizer_->tasks.size(), std::size(waits) + 3);
}

TEST_F(SpeechTrackerTest, AStopDuringTheBackOffStartsNothingLater) {
  startTracking();
  task().fail("x");
  main_.runUntilIdle();
  task().fail("x");
  main_.runUntilIdle();
  const auto tasks = recognizer_->tasks.size();
  // The second error left a 0.5 s delayed start pending. Stopping must cancel it.
  tracker_->stop();
  main_.advance(std::chrono::seconds(30));
  EXPECT_EQ(recognizer_->tasks.size(), tasks);
  EXPECT_EQ(tracker_->recognitionRequest(), nullptr);

  // A reset during a back-off starts a session at once; the delayed start then does nothing.
  tracker_->start();
  task().fail("x");
  main_.runUntilIdle();
  task().fail("x");
  main_.runUntilIdle();
  const auto before = recognizer_->tasks.size();
  // Reset opens a session at once. The pending delayed start must not add another.
  tracker_->reset();
  EXPECT_EQ(recognizer_->tasks.size(), before + 1);
  main_.advance(std::chrono::seconds(30));
  EXPECT_EQ(recognizer_->tasks.size(), before + 1);
}

TEST_F(SpeechTrackerTest, ASessionOlderThanFiftyFiveSecondsCyclesAfterItsNextResult) {
  startTracking();
  // Age is checked only when a result arrives, so a silent session never cycles.
  main_.advance(std::chrono::seconds(100));  // no results: no cycle
  EXPECT_EQ(recognizer_->tasks.size(), 1u);

  // Cycling restarts the age clock from now.
  tracker_->cycleRecognitionSession();
  ASSERT_EQ(recognizer_->tasks.size(), 2u);
  main_.advance(durationFromSeconds(55.0));
  task().partial("good morning everyone");
  main_.runUntilIdle();
  // The comparison is strictly greater than 55 s.
  EXPECT_EQ(recognizer_->tasks.size(), 2u);  // 55.0 s is not older than 55 s
  main_.advance(durationFromSeconds(0.1));
  task().partial("good morning everyone and welcome");
  main_.runUntilIdle();
  // "welcome" is index 4. It is matched before the age check opens session 3.
  EXPECT_EQ(tracker_->confirmedWordIndex().get(), 4);  // processed first
  EXPECT_EQ(recognizer_->tasks.size(), 3u);

  // An empty transcript stops early: no age check.
  main_.advance(std::chrono::seconds(60));
  // Whitespace only counts as empty: processing returns before the age check.
  task().partial("  ");
  main_.runUntilIdle();
  EXPECT_EQ(recognizer_->tasks.size(), 3u);
}

TEST_F(SpeechTrackerTest, LoadScriptResetsThePositionAndRestartsARunningSession) {
  tracker_->loadScript(kTrackerScript);
  EXPECT_TRUE(logged("Script loaded — 18 words, 2 lines", LogLevel::debug));
  // Loading a script while idle opens no session and keeps the ID.
  EXPECT_EQ(tracker_->recognitionSessionID(), 0u);  // not tracking: the id stays
  EXPECT_EQ(tracker_->scriptWords().size(), 18u);
  EXPECT_EQ(tracker_->totalLineCount(), 2);

  tracker_->start();
  task().partial("good morning everyone");
  main_.runUntilIdle();
  ASSERT_EQ(tracker_->confirmedWordIndex().get(), 2);
  indices_.clear();
  statuses_.clear();
  const auto id = tracker_->recognitionSessionID();
  // The trailing newline adds no line: 6 words over 2 lines.
  tracker_->loadScript("A new script\nwith two lines\n");
  EXPECT_EQ(tracker_->recognitionSessionID(), id + 1);
  EXPECT_EQ(recognizer_->tasks.size(), 2u);
  // The index resets to 0 and the proportion and character offset follow. The status is not
  // re-emitted.
  EXPECT_EQ(indices_, std::vector<long>{0});
  EXPECT_EQ(tracker_->confirmedCharOffset().get(), 0);
  EXPECT_EQ(tracker_->scrollProportion().get(), 0);
  EXPECT_TRUE(statuses_.empty());
  EXPECT_TRUE(logged("Script loaded — 6 words, 2 lines", LogLevel::debug));
}

TEST_F(SpeechTrackerTest, ResetAlwaysMovesTheSessionOn) {
  // Reset moves the ID on even when idle, but opens a task only while tracking.
  tracker_->reset();
  EXPECT_EQ(tracker_->recognitionSessionID(), 1u);
  EXPECT_TRUE(recognizer_->tasks.empty());

  startTracking();
  task().partial("good morning everyone");
  main_.runUntilIdle();
  indices_.clear();
  tracker_->reset();
  EXPECT_EQ(indices_, std::vector<long>{0});
  EXPECT_EQ(recognizer_->tasks.size(), 2u);
  EXPECT_TRUE(recognizer_->tasks[0]->cancelled());
  // The search window base is back at its default of 20 after reset.
  EXPECT_EQ(tracker_->searchWindowBase(), 20);
  EXPECT_TRUE(tracker_->isTracking().get());
}

TEST_F(SpeechTrackerTest, BackwardReAnchorIsLoggedAfterItsStatus) {
  tracker_->loadScript(kTrackerScript);
  tracker_->start();
  for (const char* t : {"good morning everyone", "and welcome to", "to the show today", "today we will talk",
                        "talk about the weather", "weather and the news"}) {
    task().partial(t);
    main_.runUntilIdle();
  }
  // Six overlapping partials walk the index to the last word, 17.
  ASSERT_EQ(tracker_->confirmedWordIndex().get(), 17);
  statuses_.clear();
  indices_.clear();
  tracker_->setVadIsSpeaking(true);
  // "and welcome to the" matches words 3-6, behind the position. The first attempt only reports
  // reAnchoring.
  task().partial("and welcome to the");
  main_.runUntilIdle();
  // 6.5 s later the same transcript emits reAnchoring again and then tracking, and jumps back to
  // index 6, "the".
  main_.advance(durationFromSeconds(6.5));
  task().partial("and welcome to the");
  main_.runUntilIdle();
  EXPECT_EQ(statuses_, (std::vector<TrackingStatus>{TrackingStatus::reAnchoring, TrackingStatus::reAnchoring,
                                                    TrackingStatus::tracking}));
  EXPECT_EQ(indices_, std::vector<long>{6});
  EXPECT_TRUE(logged("Backward re-anchor to word 6", LogLevel::debug));
}

TEST_F(SpeechTrackerTest, AudioGoesToTheCurrentRequestOrNowhere) {
  std::vector<float> samples(1024, 0.1f);
  AudioBuffer buffer{samples, 1024, 1, 16000, 0};
  // Buffers with no session are dropped.
  tracker_->appendAudioBuffer(buffer);  // no session: dropped
  startTracking();
  tracker_->appendAudioBuffer(buffer);
  tracker_->cycleRecognitionSession();
  tracker_->appendAudioBuffer(buffer);
  tracker_->appendAudioBuffer(buffer);
  tracker_->stop();
  tracker_->appendAudioBuffer(buffer);
  // Two requests in all: the first gets one buffer, the cycled one gets two, and nothing reaches
  // either after stop.
  ASSERT_EQ(recognizer_->requests.size(), 2u);
  EXPECT_EQ(recognizer_->requests[0]->buffers(), 1u);
  EXPECT_EQ(recognizer_->requests[1]->buffers(), 2u);
  for (const auto& r : recognizer_->requests) EXPECT_EQ(r->lateBuffers(), 0u);
}

TEST_F(SpeechTrackerTest, TheAudioThreadAppendsWhileSessionsChange) {
  startTracking();
  std::atomic<bool> done{false};
  std::atomic<std::size_t> appended{0};
  std::thread audio([&] {
    std::vector<float> samples(1024, 0.1f);
    AudioBuffer buffer{samples, 1024, 1, 16000, 0};
    while (!done.load()) {
      tracker_->appendAudioBuffer(buffer);
      appended.fetch_add(1);
    }
  });
  // 200 cycles race with the audio thread's appends. Buffers sent while no request exists may be
  // lost, so received can be below appended but not above it.
  for (int i = 0; i < 200; ++i) {
    tracker_->cycleRecognitionSession();
    if (i % 50 == 0) std::this_thread::yield();
  }
  while (appended.load() < 1000) std::this_thread::yield();
  done = true;
  audio.join();
  std::size_t received = 0;
  for (const auto& r : recognizer_->requests) {
    // No request may receive a buffer counted as late.
    EXPECT_EQ(r->lateBuffers(), 0u);
    received += r->buffers();
  }
  EXPECT_LE(received, appended.load());
  EXPECT_GT(received, 0u);
}

TEST_F(SpeechTrackerTest, CallbacksAfterTheTrackerIsGoneDoNothing) {
  startTracking();
  auto t = recognizer_->tasks.back();
  t->partial("good morning everyone");
  // Destroying the tracker cancels its task.
  tracker_.reset();
  EXPECT_TRUE(t->cancelled());
  t->final("good morning everyone and welcome");
  // The final result still posts work to the main queue. Running it must touch nothing of the
  // destroyed tracker.
  EXPECT_GT(main_.runUntilIdle(), 0u);
}

// The app's recognizer loads its model when the first session asks for it, off the main
// thread: the tracker starts at once, and the session's audio and results follow the load.
TEST_F(SpeechTrackerTest, ASessionStartedWhileTheModelLoadsGetsItsResultsAfterTheLoad) {
  VirtualScheduler loading;
  // The recognizer comes from the loading scheduler. Nothing reaches recognizer_ until that
  // scheduler runs.
  auto lazy = std::make_shared<LazySpeechRecognizer>(loading, main_, true, [this] { return recognizer_; });
  SpeechTracker tracker(lazy, permissions_, main_);
  tracker.loadScript(kScript);
  tracker.start();
  EXPECT_TRUE(tracker.isTracking().get()) << "the start does not wait for the model";
  EXPECT_EQ(tracker.status().get(), TrackingStatus::listening);
  std::vector<float> samples(1024, 0.1f);
  tracker.appendAudioBuffer(AudioBuffer{samples, 1024, 1, 16000, 0});
  main_.runUntilIdle();
  EXPECT_TRUE(recognizer_->tasks.empty()) << "still loading";

  loading.runUntilIdle();
  main_.runUntilIdle();
  ASSERT_EQ(recognizer_->tasks.size(), 1u);
  // The buffer appended during the load reaches the session's request afterwards.
  EXPECT_EQ(recognizer_->requests.back()->buffers(), 1u) << "the audio of the wait was kept";
  task().partial("good morning everyone");
  main_.runUntilIdle();
  EXPECT_EQ(tracker.confirmedWordIndex().get(), 2);
  EXPECT_EQ(tracker.status().get(), TrackingStatus::tracking);
}

TEST_F(SpeechTrackerTest, AModelThatFailsToLoadAfterTheStartEndsTrackingWithARecognitionError) {
  VirtualScheduler loading;
  // Availability is false only after the load.
  recognizer_->available = false;  // what a model that did not load reports
  auto lazy = std::make_shared<LazySpeechRecognizer>(loading, main_, true, [this] { return recognizer_; });
  SpeechTracker tracker(lazy, permissions_, main_);
  CancellableBag tokens;
  std::vector<bool> tracking;
  tokens.push_back(tracker.isTracking().changes().sink([&](bool t) { tracking.push_back(t); }));
  tracker.loadScript(kScript);
  tracker.start();
  loading.runUntilIdle();
  main_.runUntilIdle();
  ASSERT_EQ(recognizer_->tasks.size(), 1u);
  task().fail("Speech model could not be loaded from /nowhere");
  main_.runUntilIdle();
  // The first failure after a failed load ends tracking with an error status. It logs both the
  // error and the unavailability, cancels the task and clears the request.
  EXPECT_EQ(tracking, (std::vector<bool>{true, false}));
  EXPECT_EQ(tracker.status().get(), TrackingStatus::error);
  EXPECT_TRUE(logged("Recognition error: Speech model could not be loaded from /nowhere", LogLevel::error));
  EXPECT_TRUE(logged("SFSpeechRecognizer unavailable", LogLevel::error));
  EXPECT_TRUE(task().cancelled());
  EXPECT_EQ(tracker.recognitionRequest(), nullptr);
  main_.advance(std::chrono::seconds(30));
  // No back-off retry follows, even after 30 s.
  EXPECT_EQ(recognizer_->tasks.size(), 1u) << "no session is tried again";

  tracker.start();  // a later start is refused as an unavailable recognizer's always was
  EXPECT_FALSE(tracker.isTracking().get());
  EXPECT_EQ(tracker.status().get(), TrackingStatus::error);
}

TEST_F(SpeechTrackerTest, LookAheadAndProportionForAWord) {
  tracker_->loadScript(kTrackerScript);
  tracker_->setLookAheadLines(0.5);
  EXPECT_DOUBLE_EQ(tracker_->scrollProportion(8), (1 + 0.5) / 2);
  EXPECT_EQ(tracker_->scrollProportion(17), 1.0);  // (1 + 9/10 + 0.5) / 2 is clamped
}

}  // namespace
}  // namespace cw::test
