/*
 * Wraps a recognizer that is made only when first needed. makeRequest hands out a HeldRequest that
 * buffers audio. recognitionTask returns a HeldTask that fails at once, begins on the loaded
 * recognizer, or waits in State::waiting; the first waiting task posts the factory to the loading
 * queue. When the result arrives on the main queue, onLoaded begins each waiting task in order: it
 * makes the real request, replays the held audio into it through handOver and passes on the
 * handler. Queued work holds State only weakly, so a late load is dropped once the wrapper is
 * gone.
 */
#include "platform/media/LazySpeechRecognizer.h"

#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace cw {

namespace {

// A request that keeps its audio until the real recognizer's request exists, then hands it
// over and forwards whatever comes next.
class HeldRequest final : public RecognitionRequest {
 public:
  explicit HeldRequest(RecognitionRequestOptions options) : options(options) {}

  const RecognitionRequestOptions options;

  void append(const AudioBuffer& buffer) override {
    std::lock_guard lock(mutex_);
    if (inner_) {
      inner_->append(buffer);
      return;
    }
    // Once the audio has ended or overflowed, further buffers are discarded, and buffers with no
    // samples or no positive rate are skipped without being counted.
    if (ended_ || overflowed_ || !buffer.hasSamples() || !(buffer.sampleRate > 0)) return;
    // Held time is counted from frames and rate: 480 frames at 48000 Hz add 0.01 s, and with
    // 29.995 s already held the next such buffer passes 30 s, so the whole backlog is dropped and
    // handOver will refuse.
    const double seconds = double(buffer.frameCount) / buffer.sampleRate;
    if (heldSeconds_ + seconds > LazySpeechRecognizer::kMaxHeldSeconds) {
      overflowed_ = true;
      held_.clear();
      return;
    }
    heldSeconds_ += seconds;
    const std::size_t count = buffer.frameCount * buffer.channelCount;
    // Copies frameCount × channelCount samples, since the incoming buffer's samples are only
    // borrowed for this call; the AudioBuffer copy keeps the format fields.
    held_.push_back(Held{std::vector<float>(buffer.samples.begin(), buffer.samples.begin() + long(count)), buffer});
  }

  void endAudio() override {
    std::lock_guard lock(mutex_);
    if (inner_) inner_->endAudio();
    else ended_ = true;
  }

  // Main thread. False when the held audio overflowed: the session cannot be handed over.
  bool handOver(const std::shared_ptr<RecognitionRequest>& inner) {
    // Replay and the switch of inner_ happen under one lock, so an append from another thread
    // lands either in held_ before the replay or directly in inner afterwards, and the audio keeps
    // its order.
    std::lock_guard lock(mutex_);
    if (overflowed_) return false;
    for (Held& h : held_) {
      h.format.samples = h.samples;
      inner->append(h.format);
    }
    held_.clear();
    // An end that came while waiting is forwarded only after all the held audio.
    if (ended_) inner->endAudio();
    inner_ = inner;
    return true;
  }

 private:
  struct Held {
    std::vector<float> samples;
    AudioBuffer format;  // its samples point at `samples` only while handed over
  };

  std::mutex mutex_;
  std::shared_ptr<RecognitionRequest> inner_;
  std::deque<Held> held_;
  double heldSeconds_ = 0;
  bool ended_ = false;
  bool overflowed_ = false;
};

// Main thread only.
class HeldTask final : public RecognitionTask {
 public:
  HeldTask(std::shared_ptr<HeldRequest> request, RecognitionHandler handler)
      : request(std::move(request)), handler(std::move(handler)) {}

  // Before the handover this only marks the task; begin and fail check the flag, so a cancelled
  // waiting task never reaches the real recognizer and hears no error.
  void cancel() override {
    cancelled = true;
    if (inner) inner->cancel();
  }

  const std::shared_ptr<HeldRequest> request;
  const RecognitionHandler handler;
  bool cancelled = false;
  std::shared_ptr<RecognitionTask> inner;  // dropped with this task, which ends it
};

}  // namespace

struct LazySpeechRecognizer::State {
  State(Scheduler& loading, Scheduler& main, bool canLoad, Factory factory)
      : loading(loading), main(main), canLoad(canLoad), factory(std::move(factory)) {}

  Scheduler& loading;
  Scheduler& main;
  const bool canLoad;
  Factory factory;
  // Main thread only from here on.
  bool loadStarted = false;
  bool loaded = false;
  std::shared_ptr<SpeechRecognizer> recognizer;  // once loaded; may be null
  std::vector<std::weak_ptr<HeldTask>> waiting;  // in the order they were made

  void startLoad(const std::shared_ptr<State>& self) {
    loadStarted = true;
    // The loading closure copies the factory and the main scheduler's address and holds State
    // weakly, so a running load keeps nothing of the wrapper alive.
    loading.post([weak = std::weak_ptr<State>(self), make = factory, main = &main] {
      std::shared_ptr<SpeechRecognizer> made = make ? make() : nullptr;
      // When the wrapper is already gone, nothing is posted and the made recognizer is released
      // here on the loading thread.
      if (weak.expired()) return;
      main->post([weak, made = std::move(made)]() mutable {
        if (auto state = weak.lock()) state->onLoaded(std::move(made));
      });
    });
  }

  void onLoaded(std::shared_ptr<SpeechRecognizer> made) {
    loaded = true;
    recognizer = std::move(made);
    std::vector<std::weak_ptr<HeldTask>> sessions;
    // Waiting is emptied before any session begins; entries whose task its owner has already
    // dropped fail lock() and are skipped.
    sessions.swap(waiting);
    for (const auto& weak : sessions)
      if (auto task = weak.lock()) begin(task);
  }

  // Hands a session to the real recognizer, or fails it.
  void begin(const std::shared_ptr<HeldTask>& task) {
    if (task->cancelled) return;
    // A factory that returned null fails every session this way, and isAvailable then reports
    // false.
    if (!recognizer) return fail(task, kNoRecognizer);
    auto inner = recognizer->makeRequest(task->request->options);
    // False means the held audio passed kMaxHeldSeconds; the real request just made is dropped
    // with it.
    if (!task->request->handOver(inner)) return fail(task, kFellBehind);
    task->inner = recognizer->recognitionTask(std::move(inner), task->handler);
  }

  // Like the real recognizer's errors, this wrapper's own arrive after the call has returned.
  void fail(const std::shared_ptr<HeldTask>& task, const char* why) {
    // The error is posted, not called, and holds the task weakly: a task dropped or cancelled
    // before the post runs gets no callback.
    main.post([weak = std::weak_ptr<HeldTask>(task), why] {
      auto t = weak.lock();
      if (t && !t->cancelled && t->handler) t->handler(std::nullopt, RecognitionError{why});
    });
  }
};

LazySpeechRecognizer::LazySpeechRecognizer(Scheduler& loading, Scheduler& main, bool canLoad, Factory factory)
    : state_(std::make_shared<State>(loading, main, canLoad, std::move(factory))) {}

LazySpeechRecognizer::~LazySpeechRecognizer() = default;


// Until the load ends, canLoad alone answers; afterwards a null recognizer means unavailable.
bool LazySpeechRecognizer::isAvailable() const {
  if (!state_->canLoad) return false;
  if (!state_->loaded) return true;
  return state_->recognizer && state_->recognizer->isAvailable();
}

std::shared_ptr<RecognitionRequest> LazySpeechRecognizer::makeRequest(const RecognitionRequestOptions& options) {
  return std::make_shared<HeldRequest>(options);
}

std::shared_ptr<RecognitionTask> LazySpeechRecognizer::recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                                       RecognitionHandler handler) {
  // A request from another recognizer fails the cast; a task is still returned so the caller
  // learns of it through the handler.
  auto held = std::dynamic_pointer_cast<HeldRequest>(std::move(request));
  auto task = std::make_shared<HeldTask>(held, std::move(handler));
  if (!held || !state_->canLoad) {
    state_->fail(task, held ? kNoRecognizer : "Request of another recognizer");
    return task;
  }
  // After the load, the session is handed over during this call, with nothing held.
  if (state_->loaded) {
    state_->begin(task);
    return task;
  }
  state_->waiting.push_back(task);
  // Only the first waiting task starts the load; later ones only join the list.
  if (!state_->loadStarted) state_->startLoad(state_);
  return task;
}

}  // namespace cw
