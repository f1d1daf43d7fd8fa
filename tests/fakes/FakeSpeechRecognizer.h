// A speech recognizer whose answers a test chooses and whose results the test delivers
// itself, from whatever thread it likes, standing in for the recognizer's delivery thread.
//
//   auto recognizer = std::make_shared<FakeSpeechRecognizer>();
//   tracker.start();
//   recognizer->lastTask().partial("good morning");
//   main.runUntilIdle();
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/SpeechRecognizer.h"

namespace cw::test {

class FakeSpeechRecognizer final : public SpeechRecognizer {
 public:
  // Counts what the code under test feeds in, guarded by a mutex because appends may come from an
  // audio thread while the test reads the counts on its own thread.
  class Request final : public RecognitionRequest {
   public:
    explicit Request(RecognitionRequestOptions o) : options(o) {}
    const RecognitionRequestOptions options;
    void append(const AudioBuffer& buffer) override {
      std::lock_guard lock(mutex_);
      // After endAudio a buffer only counts as late: two buffers of 1024 frames, then endAudio,
      // then one more buffer gives buffers 2, frames 2048 and lateBuffers 1.
      if (ended_) {
        ++lateBuffers_;
        return;
      }
      ++buffers_;
      frames_ += buffer.frameCount;
    }
    void endAudio() override {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    [[nodiscard]] std::size_t buffers() const {
      std::lock_guard lock(mutex_);
      return buffers_;
    }
    [[nodiscard]] std::size_t frames() const {
      std::lock_guard lock(mutex_);
      return frames_;
    }
    // Buffers that came after endAudio().
    [[nodiscard]] std::size_t lateBuffers() const {
      std::lock_guard lock(mutex_);
      return lateBuffers_;
    }
    [[nodiscard]] bool ended() const {
      std::lock_guard lock(mutex_);
      return ended_;
    }

   private:
    mutable std::mutex mutex_;
    std::size_t buffers_ = 0;
    std::size_t frames_ = 0;
    std::size_t lateBuffers_ = 0;
    bool ended_ = false;
  };

  // Holds the handler the code under test gave; partial, final and fail call it at once on the
  // test's own thread.
  class Task final : public RecognitionTask {
   public:
    Task(std::shared_ptr<Request> r, RecognitionHandler h) : request(std::move(r)), handler_(std::move(h)) {}
    const std::shared_ptr<Request> request;
    // Only sets the flag; deliver still reaches the handler afterwards. The flag is atomic so a
    // cancel from another thread can be read safely by the test.
    void cancel() override { cancelled_ = true; }
    [[nodiscard]] bool cancelled() const { return cancelled_; }

    // Deliver as the recognizer would, cancelled or not (a callback may already be on its way).
    void deliver(std::optional<RecognitionResult> result, std::optional<RecognitionError> error) {
      handler_(std::move(result), std::move(error));
    }
    void partial(const std::string& transcript) { deliver(RecognitionResult{transcript, false}, std::nullopt); }
    void final(const std::string& transcript) { deliver(RecognitionResult{transcript, true}, std::nullopt); }
    void fail(const std::string& description) { deliver(std::nullopt, RecognitionError{description}); }

   private:
    RecognitionHandler handler_;
    std::atomic<bool> cancelled_{false};
  };

  // Changes only what isAvailable reports; makeRequest and recognitionTask still work when it is
  // false.
  bool available = true;
  // Every request and task ever made is kept in creation order, so earlier ones stay inspectable
  // after the code under test starts again.
  std::vector<std::shared_ptr<Request>> requests;
  std::vector<std::shared_ptr<Task>> tasks;

  [[nodiscard]] bool isAvailable() const override { return available; }
  [[nodiscard]] std::shared_ptr<RecognitionRequest> makeRequest(const RecognitionRequestOptions& options) override {
    auto r = std::make_shared<Request>(options);
    requests.push_back(r);
    return r;
  }
  [[nodiscard]] std::shared_ptr<RecognitionTask> recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                                 RecognitionHandler handler) override {
    // The request must come from this fake's makeRequest, since the cast does not check its type;
    // the task keeps it, so the test reaches its counts through lastTask().request.
    auto t = std::make_shared<Task>(std::static_pointer_cast<Request>(std::move(request)), std::move(handler));
    tasks.push_back(t);
    return t;
  }

  // Needs at least one task to exist.
  [[nodiscard]] Task& lastTask() { return *tasks.back(); }
};

}  // namespace cw::test
