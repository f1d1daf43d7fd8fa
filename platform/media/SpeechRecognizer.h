// SpeechRecognizer: on-device recognition of a stream of audio buffers. One session is a
// request (the audio going in) and a task (the results coming out). Results are the growing
// transcript of the whole session; the final one comes after the request's audio has ended.
// Implementations: PocketSphinx for the app, a fake in tests.
//
//   auto request = recognizer.makeRequest({});
//   auto task = recognizer.recognitionTask(request, [](auto result, auto error) { ... });
//   request->append(buffer);   // audio thread
//   request->endAudio();       // a final result follows
//   task->cancel();            // no more results wanted
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/AudioBuffer.h"

namespace cw {

enum class SpeechAuthorizationStatus { notDetermined, denied, restricted, authorized };

struct RecognitionRequestOptions {
  bool requiresOnDeviceRecognition = true;
  bool shouldReportPartialResults = true;
  bool addsPunctuation = false;
};

struct RecognitionResult {
  std::string transcript;  // the best transcription of the session so far
  bool isFinal = false;
};

struct RecognitionError {
  std::string description;
};

class RecognitionRequest {
 public:
  virtual ~RecognitionRequest() = default;
  // The audio thread; copies the samples and returns without waiting for recognition. Audio
  // appended after endAudio() is ignored.
  virtual void append(const AudioBuffer& buffer) = 0;
  // Main thread; never blocks.
  virtual void endAudio() = 0;
};

class RecognitionTask {
 public:
  virtual ~RecognitionTask() = default;
  // Main thread; never blocks. A callback already under way may still arrive afterwards.
  virtual void cancel() = 0;
};

// Runs on the recognizer's own delivery thread; at least one of the two is set.
using RecognitionHandler =
    std::function<void(std::optional<RecognitionResult> result, std::optional<RecognitionError> error)>;

class SpeechRecognizer {
 public:
  virtual ~SpeechRecognizer() = default;
  // Main thread; never blocks. False while the recognizer cannot take requests (no model).
  [[nodiscard]] virtual bool isAvailable() const = 0;
  // Main thread; never blocks.
  [[nodiscard]] virtual std::shared_ptr<RecognitionRequest> makeRequest(const RecognitionRequestOptions& options) = 0;
  // Main thread; never blocks. The handler is kept until the task ends or is cancelled.
  [[nodiscard]] virtual std::shared_ptr<RecognitionTask> recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                                         RecognitionHandler handler) = 0;
};

}  // namespace cw
