/*
 * Runs one PocketSphinx decoder on a worker thread that serves queued recognition tasks strictly
 * in order, one session at a time. Requests collect downmixed audio chunks from the audio thread
 * under the mutex in Shared, which requests, tasks and the recognizer all hold. The worker wakes
 * on a condition variable, swaps out a request's chunks, resamples and decodes them outside the
 * lock, and passes partial results, the final result or an error to the task's handler. A script
 * text set between sessions is applied when the next session starts, and waitUntilIdle watches the
 * worker park with nothing left to do.
 */
#include "platform/media/PocketSphinxRecognizer.h"

#include <ckd_alloc.h>
#include <ngram_model.h>
#include <pocketsphinx.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/media/detail/MonoResampler.h"
#include "platform/media/detail/ScriptLanguageModel.h"

namespace cw {

namespace {

// Partial results come from the first (tree) pass; the flat and lattice passes would only
// refine the final result, at about twice the cost. The pruning limits keep decoding well
// ahead of real time on one core.
constexpr const char* kMaxHmmsPerFrame = "5000";
constexpr const char* kMaxWordsPerFrame = "10";
// Used by useScript to fetch the generic model that load() gave with -lm and to return to it
// before each new script.
constexpr const char* kGenericSearch = "_default";
constexpr const char* kScriptSearch = "script";

// One appended buffer after downmixing, with its own rate so the resampler converts each chunk
// from the rate it arrived at.
struct Chunk {
  std::vector<float> mono;
  double rate;
};

// Request and Task hold a pointer to Shared, while Shared::hasWork reads their members, so Shared
// can only be defined after them.
struct Shared;

// Guarded by Shared::mutex.
struct RequestState {
  std::deque<Chunk> chunks;
  // Seconds queued but not yet taken by the worker. It goes back to 0 each time the worker swaps
  // the chunks out, so the limit measures backlog, not session length.
  double pendingSeconds = 0;
  bool ended = false;
  // Once ended or overflowed is set, append drops all further audio.
  bool overflowed = false;
};

class Request final : public RecognitionRequest {
 public:
  explicit Request(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void append(const AudioBuffer& buffer) override;
  void endAudio() override;

  // Public so that Shared::hasWork and runSession can read it directly while holding the mutex.
  RequestState state;

 private:
  std::shared_ptr<Shared> shared_;
};

class Task final : public RecognitionTask {
 public:
  Task(std::shared_ptr<Shared> shared, std::shared_ptr<Request> request, RecognitionHandler handler)
      : request(std::move(request)), handler(std::move(handler)), shared_(std::move(shared)) {}
  void cancel() override;

  const std::shared_ptr<Request> request;  // null when the request came from elsewhere
  const RecognitionHandler handler;
  bool cancelled = false;  // guarded by Shared::mutex
  bool started = false;    // guarded by Shared::mutex: the decoder is on this session

 private:
  std::shared_ptr<Shared> shared_;
};

// What the caller holds: dropping it cancels, so a forgotten session never holds up the next.
class TaskHandle final : public RecognitionTask {
 public:
  explicit TaskHandle(std::shared_ptr<Task> task) : task_(std::move(task)) {}
  // Only the flag is set here; the Task itself stays in the queue until the worker pops it.
  ~TaskHandle() override { task_->cancel(); }
  void cancel() override { task_->cancel(); }

 private:
  std::shared_ptr<Task> task_;
};

// Held through shared_ptr by every request and task, so a request that outlives the recognizer
// still locks a live mutex.
struct Shared {
  std::mutex mutex;
  std::condition_variable wake;  // the delivery thread waits for work
  std::condition_variable idle;  // waitUntilIdle waits for the delivery thread
  std::deque<std::shared_ptr<Task>> tasks;
  bool shutdown = false;
  // True only while the worker is blocked in waitForWork; waitUntilIdle needs this together with
  // !hasWork.
  bool workerWaiting = false;
  double maxPendingSeconds = PocketSphinxRecognizer::kDefaultMaxPendingSeconds;
  std::optional<std::string> scriptText;  // taken by the delivery thread at the next session

  // Under the mutex.
  [[nodiscard]] bool hasWork() const {
    if (shutdown) return true;
    if (tasks.empty()) return false;
    const Task& front = *tasks.front();
    // A task that has not started needs the worker either to start it or, if it was cancelled, to
    // pop it.
    if (!front.started) return true;
    if (front.cancelled || !front.request) return true;
    const RequestState& s = front.request->state;
    // Inside runSession the front task is the running one, so this reduces to that request's own
    // state.
    return !s.chunks.empty() || s.ended || s.overflowed;
  }
  void waitForWork(std::unique_lock<std::mutex>& lock) {
    workerWaiting = true;
    // Notifies idle before blocking so that a waitUntilIdle caller rechecks its condition at the
    // moment the worker parks.
    idle.notify_all();
    wake.wait(lock, [this] { return hasWork(); });
    workerWaiting = false;
  }
};

void Request::append(const AudioBuffer& buffer) {
  // Written as !(rate > 0) so that a NaN rate is rejected as well.
  if (!buffer.hasSamples() || !(buffer.sampleRate > 0)) return;
  // The downmix happens before the lock, so the audio thread holds the mutex only for the push.
  std::vector<float> mono = detail::downmixToMono(buffer.samples, buffer.frameCount, buffer.channelCount);
  const double seconds = double(buffer.frameCount) / buffer.sampleRate;
  std::lock_guard lock(shared_->mutex);
  if (state.ended || state.overflowed) return;
  // With a limit of 30, 29.95 s pending and a 0.1 s buffer, the total is 30.05 s: the request
  // overflows and this buffer is dropped as well.
  if (state.pendingSeconds + seconds > shared_->maxPendingSeconds) {
    state.overflowed = true;
  } else {
    state.chunks.push_back(Chunk{std::move(mono), buffer.sampleRate});
    state.pendingSeconds += seconds;
  }
  // The worker is also notified on overflow so it can end the session.
  shared_->wake.notify_one();
}

void Request::endAudio() {
  std::lock_guard lock(shared_->mutex);
  // Chunks already queued are still decoded, because runSession checks for chunks before it checks
  // ended.
  state.ended = true;
  shared_->wake.notify_one();
}

void Task::cancel() {
  std::lock_guard lock(shared_->mutex);
  // The worker ends the session or pops the task when it next wakes, and deliver checks this flag
  // before calling the handler.
  cancelled = true;
  shared_->wake.notify_one();
}

struct DecoderDeleter {
  void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};

}  // namespace

struct PocketSphinxRecognizer::Impl {
  const Logger log{kAppLogSubsystem, "SpeechRecognizer"};
  double scriptModelWeight = 0;
  // Set only in load, before the worker starts, and afterwards used only on the worker thread, so
  // it is never locked.
  std::unique_ptr<ps_decoder_t, DecoderDeleter> decoder;
  std::string loadError;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::thread worker;

  void load(const std::string& directory);
  void run();
  void runSession(Task& task);
  void deliver(Task& task, std::optional<RecognitionResult> result, std::optional<RecognitionError> error);
  bool decode(const std::vector<std::int16_t>& pcm);
  void useScript(const std::string& text);
  [[nodiscard]] std::string hypothesis();
};

std::string PocketSphinxRecognizer::defaultModelDirectory() { return CW_POCKETSPHINX_MODEL_DIR; }

// A non-positive or NaN limit falls back to the default. The weight is set to 0 if not finite and
// then clamped, so 1.5 becomes 1.
PocketSphinxRecognizer::PocketSphinxRecognizer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->shared->maxPendingSeconds = options.maxPendingSeconds > 0 ? options.maxPendingSeconds : kDefaultMaxPendingSeconds;
  impl_->scriptModelWeight = std::clamp(std::isfinite(options.scriptModelWeight) ? options.scriptModelWeight : 0.0, 0.0, 1.0);
  impl_->load(options.modelDirectory.empty() ? defaultModelDirectory() : options.modelDirectory);
  // Started last so the worker sees what load left. The raw Impl pointer stays valid because the
  // destructor joins the thread before impl_ goes away.
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
  {
    std::lock_guard lock(impl_->shared->mutex);
    // Once shutdown is set, deliver calls no more handlers, and waitUntilIdle callers wake through
    // their shutdown check.
    impl_->shared->shutdown = true;
    impl_->shared->wake.notify_all();
    impl_->shared->idle.notify_all();
  }
  impl_->worker.join();
  std::lock_guard lock(impl_->shared->mutex);
  impl_->shared->tasks.clear();
}

bool PocketSphinxRecognizer::isAvailable() const { return impl_->decoder != nullptr; }

const std::string& PocketSphinxRecognizer::loadError() const { return impl_->loadError; }

std::shared_ptr<RecognitionRequest> PocketSphinxRecognizer::makeRequest(const RecognitionRequestOptions&) {
  // Decoding is on the device whatever is asked, and the model adds no punctuation.
  return std::make_shared<Request>(impl_->shared);
}

std::shared_ptr<RecognitionTask> PocketSphinxRecognizer::recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                                         RecognitionHandler handler) {
  // Yields null for a request this recognizer did not make; runSession then delivers an error
  // instead.
  auto task = std::make_shared<Task>(impl_->shared, std::dynamic_pointer_cast<Request>(std::move(request)),
                                     std::move(handler));
  {
    std::lock_guard lock(impl_->shared->mutex);
    impl_->shared->tasks.push_back(task);
    impl_->shared->wake.notify_one();
  }
  return std::make_shared<TaskHandle>(std::move(task));
}

void PocketSphinxRecognizer::setScriptText(std::string text) {
  // The weight is only written in the constructor, so it is read here without the lock. Newer text
  // replaces any text not yet taken.
  if (impl_->scriptModelWeight <= 0) return;
  std::lock_guard lock(impl_->shared->mutex);
  impl_->shared->scriptText = std::move(text);
}

void PocketSphinxRecognizer::waitUntilIdle() {
  std::unique_lock lock(impl_->shared->mutex);
  impl_->shared->idle.wait(lock, [s = impl_->shared.get()] { return s->shutdown || (s->workerWaiting && !s->hasWork()); });
}

std::string PocketSphinxRecognizer::missingModelFile(const std::string& modelDirectory) {
  namespace fs = std::filesystem;
  const fs::path dir(modelDirectory.empty() ? defaultModelDirectory() : modelDirectory);
  std::error_code ec;
  // Reports the first of the three files that is missing. The error_code overload does not throw,
  // so an unreadable path counts as missing.
  for (const fs::path& needed : {dir / "en-us" / "mdef", dir / "en-us.lm.bin", dir / "cmudict-en-us.dict"})
    if (!fs::is_regular_file(needed, ec)) return "Speech model file missing: " + needed.string();
  return {};
}

void PocketSphinxRecognizer::Impl::load(const std::string& directory) {
  namespace fs = std::filesystem;
  const fs::path dir(directory);
  const std::string hmm = (dir / "en-us").string();
  const std::string lm = (dir / "en-us.lm.bin").string();
  const std::string dict = (dir / "cmudict-en-us.dict").string();
  // Files are checked first to give a precise reason. Every failure below leaves decoder null, so
  // isAvailable is false and each session receives loadError.
  if (std::string missing = missingModelFile(directory); !missing.empty()) {
    loadError = std::move(missing);
    log.error(loadError);
    return;
  }
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                 dict.c_str(), "-logfn", "/dev/null", "-fwdflat", "no", "-bestpath", "no",
                                 "-maxhmmpf", kMaxHmmsPerFrame, "-maxwpf", kMaxWordsPerFrame, nullptr);
  if (!config) {
    loadError = "Speech recognizer configuration refused";
    log.error(loadError);
    return;
  }
  decoder.reset(ps_init(config));
  cmd_ln_free_r(config);  // the decoder keeps its own reference
  if (!decoder) {
    loadError = "Speech model could not be loaded from " + directory;
    log.error(loadError);
  }
}

void PocketSphinxRecognizer::Impl::run() {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->waitForWork(lock);
    if (shared->shutdown) return;
    // The local copy keeps the task alive while the lock is released, even if its handle drops it.
    std::shared_ptr<Task> task = shared->tasks.front();
    // A task cancelled before it started is popped without running a session.
    if (!task->cancelled) {
      // Set under the lock so hasWork treats this task as a running session.
      task->started = true;
      lock.unlock();
      runSession(*task);
      lock.lock();
    }
    // Pops only if the front is still this task.
    if (!shared->tasks.empty() && shared->tasks.front() == task) shared->tasks.pop_front();
  }
}

void PocketSphinxRecognizer::Impl::deliver(Task& task, std::optional<RecognitionResult> result,
                                           std::optional<RecognitionError> error) {
  {
    std::lock_guard lock(shared->mutex);
    if (task.cancelled || shared->shutdown) return;
  }
  // Called outside the lock, so a handler can append, end audio or cancel without deadlocking.
  if (task.handler) task.handler(std::move(result), std::move(error));
}

bool PocketSphinxRecognizer::Impl::decode(const std::vector<std::int16_t>& pcm) {
  // An empty conversion counts as success; a negative return from ps_process_raw means failure.
  return pcm.empty() || ps_process_raw(decoder.get(), pcm.data(), pcm.size(), FALSE, FALSE) >= 0;
}

std::string PocketSphinxRecognizer::Impl::hypothesis() {
  std::int32_t score = 0;
  const char* hyp = ps_get_hyp(decoder.get(), &score);
  return hyp ? hyp : "";
}

void PocketSphinxRecognizer::Impl::useScript(const std::string& text) {
  // Going back to the generic search first means a script that yields no model leaves generic
  // decoding in use, not an earlier script.
  ps_set_search(decoder.get(), kGenericSearch);
  std::vector<std::string> known;
  for (std::string& word : detail::recognizerWords(text)) {
    // ps_lookup_word returns the phones for a known word; they must be freed with ckd_free.
    if (char* phones = ps_lookup_word(decoder.get(), word.c_str())) {
      ckd_free(phones);
      known.push_back(std::move(word));
    }
  }
  if (known.empty()) return;
  // The reader takes a file only.
  std::string path = (std::filesystem::temp_directory_path() / "cw-script-lm-XXXXXX").string();
  // mkstemp replaces the XXXXXX in path in place, so path names the file it actually created.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) {
    log.error("Script language model not written");
    return;
  }
  const std::string arpa = detail::scriptLanguageModel(known);
  std::size_t written = 0;
  // Loops over partial writes. A zero or negative return stops the loop, and the short count then
  // keeps the model from being read.
  while (written < arpa.size()) {
    const ssize_t n = ::write(fd, arpa.data() + written, arpa.size() - written);
    if (n <= 0) break;
    written += std::size_t(n);
  }
  ::close(fd);
  ngram_model_t* script =
      written == arpa.size() ? ngram_model_read(ps_get_config(decoder.get()), path.c_str(), NGRAM_ARPA,
                                                ps_get_logmath(decoder.get()))
                             : nullptr;
  ::unlink(path.c_str());
  if (!script) {
    log.error("Script language model not loaded");
    return;
  }
  // The set and the search keep references of their own.
  ngram_model_t* models[2] = {ps_get_lm(decoder.get(), kGenericSearch), script};
  // Mutable arrays, because the set takes its names as char*.
  char generic[] = "generic", own[] = "script";
  char* names[2] = {generic, own};
  // A weight of 0.3 gives the generic model 0.7 and the script model 0.3.
  const float32 weights[2] = {float32(1 - scriptModelWeight), float32(scriptModelWeight)};
  ngram_model_t* set = ngram_model_set_init(ps_get_config(decoder.get()), models, names, weights, 2);
  ngram_model_free(script);
  if (!set) return;
  // Installing under the same search name replaces the previous script's set. The search switches
  // only if installing succeeded.
  const bool ok = ps_set_lm(decoder.get(), kScriptSearch, set) >= 0;
  ngram_model_free(set);
  if (ok) ps_set_search(decoder.get(), kScriptSearch);
}

void PocketSphinxRecognizer::Impl::runSession(Task& task) {
  if (!decoder) {
    deliver(task, std::nullopt, RecognitionError{loadError});
    return;
  }
  std::optional<std::string> script;
  {
    std::lock_guard lock(shared->mutex);
    // Taken with exchange, so each text is applied once, even when the session then fails because
    // the request is foreign.
    script = std::exchange(shared->scriptText, std::nullopt);
  }
  if (script) useScript(*script);
  if (!task.request) {
    deliver(task, std::nullopt, RecognitionError{"Request of another recognizer"});
    return;
  }
  if (ps_start_utt(decoder.get()) < 0) {
    deliver(task, std::nullopt, RecognitionError{"Could not start recognition"});
    return;
  }
  // One per session, carrying leftover samples from chunk to chunk until flush.
  detail::MonoResampler resampler;
  std::vector<std::int16_t> pcm;
  std::string last;
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->waitForWork(lock);
    RequestState& state = task.request->state;
    if (shared->shutdown || task.cancelled) break;
    if (!state.chunks.empty()) {
      std::deque<Chunk> chunks;
      // Swapping the chunks out lets the audio thread keep appending while decoding runs unlocked.
      chunks.swap(state.chunks);
      state.pendingSeconds = 0;
      lock.unlock();
      bool ok = true;
      for (const Chunk& chunk : chunks) {
        pcm.clear();
        resampler.convert(chunk.mono, chunk.rate, pcm);
        // After the first failure, the remaining chunks are skipped.
        ok = ok && decode(pcm);
      }
      if (!ok) {
        ps_end_utt(decoder.get());
        deliver(task, std::nullopt, RecognitionError{"Decoding failed"});
        return;
      }
      std::string hyp = hypothesis();
      // Delivered only on a change: two reads of "hello" in a row give one partial result.
      if (hyp != last) {
        last = hyp;
        deliver(task, RecognitionResult{std::move(hyp), false}, std::nullopt);
      }
      // Relocked because waitForWork needs the lock held.
      lock.lock();
      continue;
    }
    // Checked only once every chunk queued before the overflow has been decoded.
    if (state.overflowed) {
      lock.unlock();
      ps_end_utt(decoder.get());
      deliver(task, std::nullopt, RecognitionError{"Recognition fell behind the audio"});
      return;
    }
    if (state.ended) {
      lock.unlock();
      pcm.clear();
      // Flushes the resampler's remaining samples. The final result is delivered even if it is
      // empty or matches the last partial.
      resampler.flush(pcm);
      const bool ok = decode(pcm);
      ps_end_utt(decoder.get());
      if (ok) deliver(task, RecognitionResult{hypothesis(), true}, std::nullopt);
      else deliver(task, std::nullopt, RecognitionError{"Decoding failed"});
      return;
    }
  }
  lock.unlock();
  // A cancelled or shut-down session ends its utterance without delivering anything.
  ps_end_utt(decoder.get());
}

}  // namespace cw
