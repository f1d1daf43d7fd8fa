// LazySpeechRecognizer: a SpeechRecognizer whose real recognizer (its model) is made only when
// the first recognition task asks for it, on a loading queue, so that start-up and the manual
// mode never pay for the model. Sessions begun before it is ready wait for it without blocking
// anyone: their audio is kept (at most kMaxHeldSeconds of it) and handed over in order once it
// is, and their results then come from the real recognizer. Whatever the factory returns takes
// the waiting sessions, so a model that failed to load reports its failure to them as it
// would without this wrapper; a factory that returns nothing fails them with kNoRecognizer.
//
//   auto recognizer = std::make_shared<LazySpeechRecognizer>(loadingQueue, mainQueue, modelPresent,
//       [] { return std::make_shared<PocketSphinxRecognizer>(); });
//   tracker.start();   // the model starts loading; results follow once it has
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/foundation/Scheduler.h"
#include "platform/media/SpeechRecognizer.h"

namespace cw {

class LazySpeechRecognizer final : public SpeechRecognizer {
 public:
  // Runs once, on the loading queue; may block while the model loads.
  using Factory = std::function<std::shared_ptr<SpeechRecognizer>()>;

  // Audio held for a session while the model loads; past it the session ends in an error.
  static constexpr double kMaxHeldSeconds = 30.0;
  static constexpr const char* kNoRecognizer = "Speech recognizer could not be made";
  static constexpr const char* kFellBehind = "Recognition fell behind the audio";

  // `canLoad`: whether the model is there to load (a cheap check made at start); false keeps
  // the recognizer unavailable and nothing is ever loaded. `loading` and `main` must outlive
  // every task; the real recognizer is handed over on `main`, the main thread.
  LazySpeechRecognizer(Scheduler& loading, Scheduler& main, bool canLoad, Factory factory);
  // Main thread. A load under way finishes on its queue and is then dropped.
  ~LazySpeechRecognizer() override;
  LazySpeechRecognizer(const LazySpeechRecognizer&) = delete;
  LazySpeechRecognizer& operator=(const LazySpeechRecognizer&) = delete;

  // Any thread; never blocks. Authorized until the real recognizer says otherwise: Linux asks
  // no permission for speech.
  // Main thread; never blocks. True while loading; afterwards what the real recognizer says.
  [[nodiscard]] bool isAvailable() const override;
  // Main thread; never block. The first task starts the load. A task's handler runs on the
  // real recognizer's delivery thread, or on the main thread for this wrapper's own errors.
  [[nodiscard]] std::shared_ptr<RecognitionRequest> makeRequest(const RecognitionRequestOptions& options) override;
  [[nodiscard]] std::shared_ptr<RecognitionTask> recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                                 RecognitionHandler handler) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace cw
