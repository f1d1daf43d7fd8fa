// Access answers come from the probes, on the broker's worker, never on the caller's thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/media/CaptureAccessBroker.h"

namespace cw::test {
namespace {

// Collects each answer with the thread it ran on, guarded by mutex because answers arrive from the
// broker's worker.
struct Answers {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<bool, std::thread::id>> got;

  std::function<void(bool)> answer() {
    return [this](bool granted) {
      std::lock_guard lock(mutex);
      got.emplace_back(granted, std::this_thread::get_id());
      changed.notify_all();
    };
  }
  // Waits up to 5 s for at least n answers and returns false on timeout.
  bool waitFor(std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return got.size() >= n; });
  }
};

TEST(CaptureAccessBroker, EachMediaTypeAsksItsProbeOnTheWorker) {
  struct Case {
    bool camera;
    bool microphone;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    std::atomic<int> cameraAsked{0}, micAsked{0};
    // Each probe counts its call, then returns the case's flag through the comma operator.
    CaptureAccessBroker broker([&] { return ++cameraAsked, c.camera; }, [&] { return ++micAsked, c.microphone; });
    Answers answers;
    broker.requestAccess(CaptureMediaType::video, answers.answer());
    broker.requestAccess(CaptureMediaType::audio, answers.answer());
    ASSERT_TRUE(answers.waitFor(2));
    // Answers are expected in request order: camera first, then microphone.
    EXPECT_EQ(answers.got[0].first, c.camera);
    EXPECT_EQ(answers.got[1].first, c.microphone);
    // The answer ran on a thread other than the test's.
    EXPECT_NE(answers.got[0].second, std::this_thread::get_id());
    // Each probe was asked exactly once, once per request.
    EXPECT_EQ(cameraAsked, 1);
    EXPECT_EQ(micAsked, 1);
  }
}

TEST(CaptureAccessBroker, NoProbeRefusesNothing) {
  // With no probes at all, access is still granted.
  CaptureAccessBroker broker(nullptr, nullptr);
  Answers answers;
  broker.requestAccess(CaptureMediaType::video, answers.answer());
  ASSERT_TRUE(answers.waitFor(1));
  EXPECT_TRUE(answers.got[0].first);
}

}  // namespace
}  // namespace cw::test
