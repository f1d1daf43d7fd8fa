// SpeechTracker: follows the presenter's spoken position in the script through a
// SpeechRecognizer. Publishes isTracking, status, the confirmed word and the scroll
// proportion on the main thread.
//
// Each recognition session has an id; a stop, cycle, reset or script load moves it on.
// Recognizer callbacks hop to the main queue with the id of their session and are matched
// there only while that id is current, so results of an ended session change nothing. A
// session is cycled after a final result, an error, or 55 s (at the next result). Repeated
// errors without a result between them restart the session after a growing delay. An error
// from a recognizer that has become unavailable (its model failed to load after the start)
// ends tracking with the status "Recognition error".
//
//   SpeechTracker tracker(recognizer, permissions, mainQueue);
//   tracker.loadScript(script);
//   tracker.start();
//   vad.setOnAudioBuffer([&](const AudioBuffer& b, double) { tracker.appendAudioBuffer(b); });
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "app/handsfree/SpeechMatcher.h"
#include "app/handsfree/SpeechScript.h"
#include "app/handsfree/TrackingStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/PermissionProvider.h"
#include "platform/media/SpeechRecognizer.h"

namespace cw {

class SpeechTracker final : public ObservableObject {
 public:
  using TrackingStatus = cw::TrackingStatus;
  using ScriptWord = cw::ScriptWord;

  static constexpr double kSessionMaxSeconds = 55.0;
  static constexpr double kErrorRestartFirstDelaySeconds = 0.5;  // after the second error in a row
  static constexpr double kErrorRestartMaxDelaySeconds = 8.0;

  // `recognizer` may be null (none for this locale); `permissions` answers whether speech
  // recognition is authorized. Both `permissions` and `main` must outlive the tracker, and
  // `main` every callback of its recognizer.
  SpeechTracker(std::shared_ptr<SpeechRecognizer> recognizer, const PermissionProvider& permissions, Scheduler& main);
  ~SpeechTracker() override;  // ends the session
  SpeechTracker(const SpeechTracker&) = delete;
  SpeechTracker& operator=(const SpeechTracker&) = delete;

  // Main thread.
  [[nodiscard]] const Published<bool>& isTracking() const { return isTracking_; }
  [[nodiscard]] const Published<TrackingStatus>& status() const { return status_; }
  [[nodiscard]] const Published<long>& confirmedWordIndex() const { return confirmedWordIndex_; }
  [[nodiscard]] const Published<long>& confirmedCharOffset() const { return confirmedCharOffset_; }
  [[nodiscard]] const Published<double>& scrollProportion() const { return scrollProportion_; }
  [[nodiscard]] double scrollProportion(long forWordIndex) const { return matcher_.scrollProportion(forWordIndex); }

  // Main thread.
  [[nodiscard]] double lookAheadLines() const { return matcher_.lookAheadLines(); }
  void setLookAheadLines(double lines) { matcher_.setLookAheadLines(lines); }
  [[nodiscard]] bool vadIsSpeaking() const { return matcher_.vadIsSpeaking(); }
  void setVadIsSpeaking(bool speaking) { matcher_.setVadIsSpeaking(speaking); }
  [[nodiscard]] const std::vector<ScriptWord>& scriptWords() const { return matcher_.words(); }
  [[nodiscard]] long totalLineCount() const { return matcher_.totalLineCount(); }
  [[nodiscard]] long searchWindowBase() const { return matcher_.searchWindowBase(); }
  [[nodiscard]] std::optional<MonoTime> noMatchStreakStart() const { return matcher_.noMatchStreakStart(); }
  [[nodiscard]] std::uint64_t recognitionSessionID() const { return recognitionSessionID_; }
  [[nodiscard]] std::optional<MonoTime> sessionStartDate() const { return sessionStartDate_; }

  // Main thread; never block.
  void start();
  void stop();
  void cycleRecognitionSession();
  void loadScript(std::string_view script);
  void reset();

  // Any thread; never blocks. The current session's request, if any.
  [[nodiscard]] std::shared_ptr<RecognitionRequest> recognitionRequest() const;
  // The audio thread; blocks only while the request copies the buffer. The buffer goes to
  // the current session's request or nowhere.
  void appendAudioBuffer(const AudioBuffer& buffer);

  // Main thread. The recognizer's callbacks arrive here after the hop to the main queue.
  void handleRecognitionCallback(const std::optional<RecognitionResult>& result,
                                 const std::optional<RecognitionError>& error, std::uint64_t sessionID);
  void processResult(const RecognitionResult& result, std::uint64_t sessionID);
  void applyStatus(TrackingStatus status, std::uint64_t sessionID);
  void applyAdvance(long index, long charOffset, double proportion, std::uint64_t sessionID);

 private:
  void startRecognitionSession();
  void teardownRecognition();
  void resetPosition();
  void cycleAfterError();

  const Logger log_{kAppLogSubsystem, "SpeechTracker"};
  Published<bool> isTracking_{*this, false};
  Published<TrackingStatus> status_{*this, TrackingStatus::idle};
  Published<long> confirmedWordIndex_{*this, 0};
  Published<long> confirmedCharOffset_{*this, 0};
  Published<double> scrollProportion_{*this, 0.0};
  SpeechMatcher matcher_;
  std::shared_ptr<SpeechRecognizer> speechRecognizer_;
  const PermissionProvider& permissions_;
  mutable std::mutex requestMutex_;  // the audio thread reads the request while sessions change
  std::shared_ptr<RecognitionRequest> recognitionRequest_;
  std::shared_ptr<RecognitionTask> recognitionTask_;
  std::optional<MonoTime> sessionStartDate_;
  std::uint64_t recognitionSessionID_ = 0;
  int consecutiveErrors_ = 0;
  Scheduler& main_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);  // callbacks and posted work hold it weakly
};

}  // namespace cw
