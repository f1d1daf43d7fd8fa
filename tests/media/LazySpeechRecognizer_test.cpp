// The recognizer that loads its model on first need: nothing loads before a task asks, the
// load runs on its own queue, sessions begun meanwhile keep their audio and get their results
// afterwards, in order, and a load that fails reaches them as the recognizer's own failure.
#include "platform/media/LazySpeechRecognizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeSpeechRecognizer.h"

namespace cw::test {
namespace {

// One call of a recognition handler, kept as received: a result, an error, both or neither, in the
// shape the wrapper passed them.
struct LazyDelivery {
  std::optional<RecognitionResult> result;
  std::optional<RecognitionError> error;
};

class LazySpeechRecognizerTest : public ::testing::Test {
 protected:
  // The factory reads `made` and bumps `loads` each time it runs, not when make() is called, so a
  // test can reassign `made` afterwards. It runs only when the `loading` scheduler is drained, so
  // `loads` shows whether a load has really happened.
  std::shared_ptr<LazySpeechRecognizer> make(bool canLoad = true) {
    return std::make_shared<LazySpeechRecognizer>(loading, main, canLoad, [this]() -> std::shared_ptr<SpeechRecognizer> {
      ++loads;
      return made;
    });
  }
  // The handler holds `out` by reference, so the vector must outlive every task given this
  // handler; each call appends one entry, in arrival order.
  RecognitionHandler recordInto(std::vector<LazyDelivery>& out) {
    return [&out](std::optional<RecognitionResult> r, std::optional<RecognitionError> e) {
      out.push_back({std::move(r), std::move(e)});
    };
  }
  // One 1024-frame stereo buffer of 48 kHz audio, every sample `value`.
  void append(RecognitionRequest& request, float value = 0.25f) {
    // The 2048 samples are the 1024 frames times 2 channels.
    std::vector<float> samples(2048, value);
    request.append(AudioBuffer{samples, 1024, 2, 48000, 0});
  }
  // The order matters: draining `loading` runs the load, which then queues the handover on `main`.
  // Draining `main` first would find nothing to hand over yet.
  void finishLoad() {
    loading.runUntilIdle();
    main.runUntilIdle();
  }

  VirtualScheduler loading;
  VirtualScheduler main;
  std::shared_ptr<FakeSpeechRecognizer> real = std::make_shared<FakeSpeechRecognizer>();
  // Starts as the same object as `real`. Tests point it at nullptr to make the factory produce
  // nothing.
  std::shared_ptr<SpeechRecognizer> made = real;  // what the factory returns
  int loads = 0;
};

TEST_F(LazySpeechRecognizerTest, NothingLoadsUntilATaskAsksAndThenOnceOnItsOwnQueue) {
  auto lazy = make();
  // Available before any load: the answer comes from canLoad, not from a loaded model.
  EXPECT_TRUE(lazy->isAvailable());
  auto request = lazy->makeRequest({});
  append(*request);
  main.runUntilIdle();
  // Making a request and appending audio to it queue no load; only a recognition task does.
  EXPECT_EQ(loading.pendingCount(), 0u) << "a request alone loads nothing";

  std::vector<LazyDelivery> got;
  auto first = lazy->recognitionTask(request, recordInto(got));
  auto second = lazy->recognitionTask(lazy->makeRequest({}), recordInto(got));
  // Two tasks asked for before the load runs share the one queued load.
  EXPECT_EQ(loading.pendingCount(), 1u) << "one load for both";
  EXPECT_EQ(loads, 0) << "not on the caller's thread";
  EXPECT_TRUE(lazy->isAvailable()) << "available while it loads";
  finishLoad();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(real->tasks.size(), 2u);

  // Once loaded, a new task is created on the real recognizer inside the call, with no queue to
  // drain.
  auto later = lazy->recognitionTask(lazy->makeRequest({}), recordInto(got));
  EXPECT_EQ(real->tasks.size(), 3u) << "once loaded, a task reaches the recognizer at once";
  EXPECT_EQ(loading.pendingCount(), 0u);
  EXPECT_EQ(loads, 1);
}

TEST_F(LazySpeechRecognizerTest, ASessionBegunBeforeTheLoadGetsItsAudioAndItsResultsAfterIt) {
  auto lazy = make();
  RecognitionRequestOptions options;
  options.shouldReportPartialResults = false;
  auto request = lazy->makeRequest(options);
  std::vector<LazyDelivery> got;
  auto task = lazy->recognitionTask(request, recordInto(got));
  append(*request);
  append(*request);
  loading.runUntilIdle();
  EXPECT_TRUE(real->tasks.empty()) << "handed over on the main queue";
  main.runUntilIdle();

  ASSERT_EQ(real->tasks.size(), 1u);
  const auto& inner = real->requests.back();
  // Two held buffers of 1024 frames each give the 2048 frames replayed into the real request.
  EXPECT_EQ(inner->buffers(), 2u) << "the audio of the wait is handed over";
  EXPECT_EQ(inner->frames(), 2048u);
  EXPECT_FALSE(inner->options.shouldReportPartialResults) << "with the session's options";
  append(*request);
  EXPECT_EQ(inner->buffers(), 3u) << "later audio goes straight on";
  // The partial and final results reach `got` with no queue drained, so deliveries after the
  // handover pass straight through.
  real->lastTask().partial("good morning");
  request->endAudio();
  EXPECT_TRUE(inner->ended());
  real->lastTask().final("good morning everyone");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].result->transcript, "good morning");
  EXPECT_TRUE(got[1].result->isFinal);

  task->cancel();
  EXPECT_TRUE(real->lastTask().cancelled()) << "a cancel reaches the real task";
}

TEST_F(LazySpeechRecognizerTest, AudioEndedDuringTheLoadEndsTheHandedOverRequest) {
  auto lazy = make();
  auto request = lazy->makeRequest({});
  std::vector<LazyDelivery> got;
  auto task = lazy->recognitionTask(request, recordInto(got));
  append(*request);
  request->endAudio();
  // The second buffer comes after endAudio, so the handed-over request must get one buffer, be
  // ended, and report no late buffers.
  append(*request);  // after the end: dropped
  finishLoad();
  ASSERT_EQ(real->requests.size(), 1u);
  EXPECT_EQ(real->requests.back()->buffers(), 1u);
  EXPECT_TRUE(real->requests.back()->ended());
  EXPECT_EQ(real->requests.back()->lateBuffers(), 0u);
}

TEST_F(LazySpeechRecognizerTest, SessionsEndedDuringTheLoadAreNeverStarted) {
  auto lazy = make();
  std::vector<LazyDelivery> got;
  auto cancelled = lazy->recognitionTask(lazy->makeRequest({}), recordInto(got));
  cancelled->cancel();
  { auto dropped = lazy->recognitionTask(lazy->makeRequest({}), recordInto(got)); }
  auto current = lazy->makeRequest({});
  auto kept = lazy->recognitionTask(current, recordInto(got));
  append(*current);
  finishLoad();
  ASSERT_EQ(real->tasks.size(), 1u) << "only the session still wanted";
  EXPECT_EQ(real->lastTask().request->buffers(), 1u);
  EXPECT_TRUE(got.empty());
}

TEST_F(LazySpeechRecognizerTest, ALoadThatFailsReachesTheWaitingSessionsAsTheRecognizersOwnFailure) {
  struct Case {
    const char* name;
    bool canLoad;
    bool factoryGivesOne;  // the factory returns an unavailable recognizer (else nothing)
    const char* error;     // what the session's handler gets
    int loads;
  };
  // Three failure paths. With canLoad false the factory never runs (0 loads) and the wrapper
  // reports unavailable from the start. A null from the factory gives kNoRecognizer after 1 load.
  // An unavailable recognizer gets the session, and its own failure text passes through unchanged.
  const Case cases[] = {
      {"the model is not there", false, true, LazySpeechRecognizer::kNoRecognizer, 0},
      {"the factory makes nothing", true, false, LazySpeechRecognizer::kNoRecognizer, 1},
      {"the model does not load", true, true, "Speech model could not be loaded", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loads = 0;
    // The fixture is shared by every case, so the counter, the fake and `made` are reset before
    // each wrapper is made.
    real = std::make_shared<FakeSpeechRecognizer>();
    real->available = false;
    made = c.factoryGivesOne ? std::shared_ptr<SpeechRecognizer>(real) : nullptr;
    auto lazy = make(c.canLoad);
    EXPECT_EQ(lazy->isAvailable(), c.canLoad);
    std::vector<LazyDelivery> got;
    auto task = lazy->recognitionTask(lazy->makeRequest({}), recordInto(got));
    // Even when the load is never allowed, the error comes later from a queue, not inside
    // recognitionTask.
    EXPECT_TRUE(got.empty()) << "never inside the call";
    finishLoad();
    // An unavailable real recognizer fails its sessions itself, as without the wrapper.
    if (!real->tasks.empty()) real->lastTask().fail("Speech model could not be loaded");
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0].error);
    EXPECT_EQ(got[0].error->description, c.error);
    EXPECT_FALSE(got[0].result);
    EXPECT_FALSE(lazy->isAvailable()) << "unavailable from then on";
    EXPECT_EQ(loads, c.loads);
  }
}

TEST_F(LazySpeechRecognizerTest, AudioPastTheLimitDuringTheLoadEndsTheSessionInAnError) {
  auto lazy = make();
  auto request = lazy->makeRequest({});
  std::vector<LazyDelivery> got;
  auto task = lazy->recognitionTask(request, recordInto(got));
  // The division gives how many 1024-frame buffers fit in the hold limit, rounded down, and the +2
  // goes past it. With a 1 s limit, 48000 / 1024 rounds down to 46, so 48 buffers (49152 frames)
  // are sent, more than the 48000 frames allowed.
  const int buffers = int(LazySpeechRecognizer::kMaxHeldSeconds * 48000 / 1024) + 2;
  for (int i = 0; i < buffers; ++i) append(*request);
  finishLoad();
  // A session ended by the hold limit is not handed over; its only delivery is the kFellBehind
  // error.
  EXPECT_TRUE(real->tasks.empty());
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got[0].error);
  EXPECT_EQ(got[0].error->description, LazySpeechRecognizer::kFellBehind);
}

TEST_F(LazySpeechRecognizerTest, ALoadThatEndsAfterTheRecognizerIsGoneHandsNothingOver) {
  auto lazy = make();
  std::vector<LazyDelivery> got;
  auto task = lazy->recognitionTask(lazy->makeRequest({}), recordInto(got));
  // Only the wrapper is dropped; the task handle lives on. The load still finishes on the queues,
  // but it must neither start a real task nor call the handler.
  lazy.reset();
  finishLoad();
  EXPECT_TRUE(real->tasks.empty());
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace cw::test
