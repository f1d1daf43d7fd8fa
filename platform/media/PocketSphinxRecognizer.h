// PocketSphinxRecognizer: SpeechRecognizer over PocketSphinx with the US English model,
// loaded once at construction (the app makes it through LazySpeechRecognizer, off the main
// thread and only once speech tracking needs it). One decoder serves the sessions one after another on the
// recognizer's own delivery thread: a session's audio is mixed to mono, resampled to 16 kHz
// and decoded as it arrives; each change of the best hypothesis is delivered as a partial
// result (the transcript of the whole session so far), and the final result follows only
// when the request's audio has ended. A cancelled session is dropped where it stands.
//
//   auto recognizer = std::make_shared<PocketSphinxRecognizer>();
//   if (!recognizer->isAvailable()) log(recognizer->loadError());
//   auto request = recognizer->makeRequest({});
//   auto task = recognizer->recognitionTask(request, handler);   // handler on the delivery thread
//   request->append(buffer);                                     // audio thread
#pragma once

#include <memory>
#include <string>

#include "platform/media/SpeechRecognizer.h"

namespace cw {

class PocketSphinxRecognizer final : public SpeechRecognizer {
 public:
  static constexpr double kDefaultMaxPendingSeconds = 30.0;

  struct Options {
    // Holds en-us/ (the acoustic model), en-us.lm.bin and cmudict-en-us.dict. Empty: the
    // installed pocketsphinx-en-us model.
    std::string modelDirectory;
    // Weight (0...1) of a language model of the script's words mixed with the generic one
    // once setScriptText() has given a script; 0 keeps the generic model alone.
    double scriptModelWeight = 0;
    // A session whose audio waits this long for the decoder drops what comes next and ends
    // with an error, so a decoder that cannot keep up never grows memory without bound.
    double maxPendingSeconds = kDefaultMaxPendingSeconds;
  };

  // The folder of the installed model.
  [[nodiscard]] static std::string defaultModelDirectory();
  // Any thread; a few file look-ups, no loading. Why a recognizer over `modelDirectory` (empty:
  // the installed model) would be unavailable for want of a file; empty when every file is there.
  [[nodiscard]] static std::string missingModelFile(const std::string& modelDirectory = {});

  // Any thread; blocks while the model loads (about a second). A missing or broken model
  // leaves the recognizer unavailable, with the reason in loadError() and in the log.
  explicit PocketSphinxRecognizer(Options options);
  PocketSphinxRecognizer() : PocketSphinxRecognizer(Options{}) {}
  // Blocks until the delivery thread has ended. No handler runs afterwards.
  ~PocketSphinxRecognizer() override;
  PocketSphinxRecognizer(const PocketSphinxRecognizer&) = delete;
  PocketSphinxRecognizer& operator=(const PocketSphinxRecognizer&) = delete;

  // Any thread; never blocks.
  [[nodiscard]] bool isAvailable() const override;
  // Any thread; never blocks. Empty while available.
  [[nodiscard]] const std::string& loadError() const;

  // Main thread; never block. One task per request; tasks run in the order they are made,
  // each once the one before it has ended or been cancelled. Dropping a task cancels it.
  [[nodiscard]] std::shared_ptr<RecognitionRequest> makeRequest(const RecognitionRequestOptions& options) override;
  [[nodiscard]] std::shared_ptr<RecognitionTask> recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                                 RecognitionHandler handler) override;

  // Any thread; never blocks. The script whose words the next sessions expect, when the
  // options give the script model a weight. Words the dictionary does not know are left out.
  void setScriptText(std::string text);

  // Any thread but the delivery thread; blocks until every buffer appended so far to a
  // session that can run has been decoded and its results handed to the handler. For
  // replaying audio on virtual time.
  void waitUntilIdle();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
