/*
 * Runs on-device speech recognition and feeds each result to SpeechMatcher, publishing status,
 * confirmed word, character offset and scroll proportion. Stops, restarts and resets bump
 * recognitionSessionID_. Every recognizer callback, delayed restart and applied step carries the
 * ID it was made under, so anything from an older session is dropped. Recognizer callbacks are
 * posted to the main queue, while audio buffers meet the request only under requestMutex_. A final
 * result restarts the session at once; errors restart it with a growing delay.
 */
#include "app/handsfree/SpeechTracker.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/LogFormat.h"

namespace cw {

SpeechTracker::SpeechTracker(std::shared_ptr<SpeechRecognizer> recognizer, const PermissionProvider& permissions,
                             Scheduler& main)
    : speechRecognizer_(std::move(recognizer)), permissions_(permissions), main_(main) {}

SpeechTracker::~SpeechTracker() { teardownRecognition(); }

void SpeechTracker::start() {
  // A second start changes nothing, not even the error count.
  if (isTracking_.get()) return;
  // Authorization first: without it there is nothing to try, recognizer or not.
  if (permissions_.speechRecognitionStatus() != SpeechAuthorizationStatus::authorized) {
    status_.assign(TrackingStatus::noPermission);
    log_.error("Speech recognition not authorized");
    return;
  }
  if (!speechRecognizer_ || !speechRecognizer_->isAvailable()) {
    status_.assign(TrackingStatus::error);
    log_.error("SFSpeechRecognizer unavailable");
    return;
  }
  // A fresh start forgets errors from an earlier run, so its first error restarts at once.
  consecutiveErrors_ = 0;
  startRecognitionSession();
  isTracking_.assign(true);
  status_.assign(TrackingStatus::listening);
  log_.debug("Speech tracking started");
}

void SpeechTracker::stop() {
  if (!isTracking_.get()) return;
  // Bumping the ID first makes any callback or delayed restart already queued for this session
  // drop itself.
  ++recognitionSessionID_;
  teardownRecognition();
  isTracking_.assign(false);
  status_.assign(TrackingStatus::idle);
  log_.debug("Speech tracking stopped");
}

void SpeechTracker::cycleRecognitionSession() {
  if (!isTracking_.get()) return;
  ++recognitionSessionID_;
  teardownRecognition();
  startRecognitionSession();
  log_.debug(logFormat("Recognition session cycled — confirmed index: %ld", confirmedWordIndex_.get()));
}

void SpeechTracker::cycleAfterError() {
  // One error restarts at once; a run of them waits longer each time instead of spinning.
  if (consecutiveErrors_ <= 1) {
    cycleRecognitionSession();
    return;
  }
  if (!isTracking_.get()) return;
  ++recognitionSessionID_;
  // The session is torn down during the wait, so there is no request and incoming audio buffers
  // are dropped until the restart.
  teardownRecognition();
  // Example: the second error in a row waits the first delay and the fourth waits four times it,
  // never more than the maximum. Doublings stop at 16 to keep the ldexp exponent small.
  const int doublings = std::min(consecutiveErrors_ - 2, 16);
  const double delay = std::min(kErrorRestartMaxDelaySeconds, std::ldexp(kErrorRestartFirstDelaySeconds, doublings));
  const std::uint64_t expected = recognitionSessionID_;
  main_.postAfter(durationFromSeconds(delay), [alive = std::weak_ptr<int>(lifetime_), self = this, expected] {
    if (!alive.lock()) return;
    // A restart, stop or destruction during the wait turns this into nothing.
    if (self->recognitionSessionID_ != expected || !self->isTracking_.get()) return;
    self->startRecognitionSession();
    self->log_.debug(
        logFormat("Recognition session cycled — confirmed index: %ld", self->confirmedWordIndex_.get()));
  });
}

// Only the published values; the matcher's own position is reset by its load or reset.
void SpeechTracker::resetPosition() {
  confirmedWordIndex_.assign(0);
  confirmedCharOffset_.assign(0);
  scrollProportion_.assign(0.0);
}

void SpeechTracker::loadScript(std::string_view script) {
  matcher_.load(script);
  resetPosition();
  log_.debug(logFormat("Script loaded — %ld words, %ld lines", long(matcher_.words().size()),
                               matcher_.totalLineCount()));
  // A running session is restarted under a new ID, so its results are not matched against the new
  // words.
  if (isTracking_.get()) {
    ++recognitionSessionID_;
    teardownRecognition();
    startRecognitionSession();
  }
}

void SpeechTracker::reset() {
  // Bumped even when idle, which drops any result still queued from before.
  ++recognitionSessionID_;
  matcher_.reset();
  resetPosition();
  if (isTracking_.get()) {
    teardownRecognition();
    startRecognitionSession();
  }
}

std::shared_ptr<RecognitionRequest> SpeechTracker::recognitionRequest() const {
  std::lock_guard lock(requestMutex_);
  return recognitionRequest_;
}

void SpeechTracker::appendAudioBuffer(const AudioBuffer& buffer) {
  // Appending under the lock: once a teardown has cleared the request, no buffer reaches it.
  std::lock_guard lock(requestMutex_);
  if (recognitionRequest_) recognitionRequest_->append(buffer);
}

void SpeechTracker::startRecognitionSession() {
  if (!speechRecognizer_) return;
  auto request = speechRecognizer_->makeRequest(RecognitionRequestOptions{
      .requiresOnDeviceRecognition = true, .shouldReportPartialResults = true, .addsPunctuation = false});
  {
    std::lock_guard lock(requestMutex_);
    // The request is published under the lock before the task exists, so buffers arriving from now
    // on are appended.
    recognitionRequest_ = request;
  }
  sessionStartDate_ = main_.now();
  const std::uint64_t sessionID = recognitionSessionID_;
  recognitionTask_ = speechRecognizer_->recognitionTask(
      request, [alive = std::weak_ptr<int>(lifetime_), self = this, main = &main_, sessionID](
                   std::optional<RecognitionResult> result, std::optional<RecognitionError> error) {
        // Matching reads the script and the position, which belong to the main thread.
        main->post([alive, self, sessionID, result = std::move(result), error = std::move(error)] {
          if (alive.lock()) self->handleRecognitionCallback(result, error, sessionID);
        });
      });
}

void SpeechTracker::teardownRecognition() {
  // The request is taken out under the lock, but its audio is ended only after the task is
  // cancelled and outside the lock, so appendAudioBuffer never waits on endAudio.
  std::shared_ptr<RecognitionRequest> request;
  {
    std::lock_guard lock(requestMutex_);
    request = std::move(recognitionRequest_);
    recognitionRequest_.reset();
  }
  if (recognitionTask_) {
    recognitionTask_->cancel();
    recognitionTask_.reset();
  }
  if (request) request->endAudio();
  // Without a start date, processResult never cycles on age.
  sessionStartDate_.reset();
}

void SpeechTracker::handleRecognitionCallback(const std::optional<RecognitionResult>& result,
                                              const std::optional<RecognitionError>& error, std::uint64_t sessionID) {
  // Results from an older session are dropped before they touch the error count.
  if (sessionID != recognitionSessionID_) return;
  if (error) ++consecutiveErrors_;
  else if (result) consecutiveErrors_ = 0;
  if (result) processResult(*result, sessionID);
  if (!error) {
    // Partial results only move the position; a final one or an error ends the session below.
    if (!(result && result->isFinal)) return;
  } else {
    log_.error("Recognition error: " + error->description);
  }
  // processResult may already have cycled the session on age, which changed the ID, so no second
  // restart is done.
  if (recognitionSessionID_ != sessionID) return;
  if (error && speechRecognizer_ && !speechRecognizer_->isAvailable()) {
    // A model that failed to load after the start ends tracking as an unavailable one would
    // have refused it.
    ++recognitionSessionID_;
    teardownRecognition();
    isTracking_.assign(false);
    status_.assign(TrackingStatus::error);
    log_.error("SFSpeechRecognizer unavailable");
    return;
  }
  if (error) cycleAfterError();
  else cycleRecognitionSession();
}

void SpeechTracker::processResult(const RecognitionResult& result, std::uint64_t sessionID) {
  if (sessionID != recognitionSessionID_) return;
  const MonoTime now = main_.now();
  SpeechMatcher::Outcome outcome = matcher_.process(result.transcript, now);
  for (const auto& step : outcome.steps) {
    if (const auto* status = std::get_if<TrackingStatus>(&step)) {
      applyStatus(*status, sessionID);
    } else {
      const auto& advance = std::get<SpeechMatcher::Advance>(step);
      if (advance.backward) log_.debug(logFormat("Backward re-anchor to word %ld", advance.index));
      applyAdvance(advance.index, advance.charOffset, advance.proportion, sessionID);
    }
  }
  // Only results that reached the match check the age, so a session older than kSessionMaxSeconds
  // is cycled after its next evaluated result.
  if (outcome.evaluated && sessionStartDate_ && toSeconds(now - *sessionStartDate_) > kSessionMaxSeconds)
    cycleRecognitionSession();
}

void SpeechTracker::applyStatus(TrackingStatus status, std::uint64_t sessionID) {
  if (sessionID != recognitionSessionID_) return;
  status_.assign(status);
}

void SpeechTracker::applyAdvance(long index, long charOffset, double proportion, std::uint64_t sessionID) {
  // The matcher has already moved to this position; this only publishes it, and a hit always shows
  // tracking.
  if (sessionID != recognitionSessionID_) return;
  confirmedWordIndex_.assign(index);
  confirmedCharOffset_.assign(charOffset);
  scrollProportion_.assign(proportion);
  status_.assign(TrackingStatus::tracking);
}

}  // namespace cw
