// A permission provider whose statuses a test sets and whose requests the test answers
// itself, later and from whatever thread it likes, as the system would.
//
//   FakePermissionProvider permissions;
//   permissions.microphone = MicrophoneAuthorizationStatus::notDetermined;
//   model.onToggleVADListening();           // asks
//   permissions.answerMicrophone(true);     // status becomes authorized, the answer runs
//   main.runUntilIdle();
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "platform/media/PermissionProvider.h"

namespace cw::test {

class FakePermissionProvider final : public PermissionProvider {
 public:
  MicrophoneAuthorizationStatus microphone = MicrophoneAuthorizationStatus::authorized;
  SpeechAuthorizationStatus speech = SpeechAuthorizationStatus::authorized;
  int microphoneRequests = 0;
  int speechRequests = 0;

  [[nodiscard]] MicrophoneAuthorizationStatus microphoneStatus() const override {
    std::lock_guard lock(mutex_);
    return microphone;
  }
  [[nodiscard]] SpeechAuthorizationStatus speechRecognitionStatus() const override {
    std::lock_guard lock(mutex_);
    return speech;
  }
  void requestMicrophoneAccess(MicrophoneAnswer answer) override {
    std::lock_guard lock(mutex_);
    ++microphoneRequests;
    micAnswers_.push_back(std::move(answer));
  }
  void requestSpeechRecognitionAuthorization(SpeechAnswer answer) override {
    std::lock_guard lock(mutex_);
    ++speechRequests;
    speechAnswers_.push_back(std::move(answer));
  }

  [[nodiscard]] std::size_t pendingMicrophone() const {
    std::lock_guard lock(mutex_);
    return micAnswers_.size();
  }
  [[nodiscard]] std::size_t pendingSpeech() const {
    std::lock_guard lock(mutex_);
    return speechAnswers_.size();
  }
  // Answers the oldest microphone request; unless told otherwise the status follows the
  // answer first, as the system's does. False when none is pending.
  bool answerMicrophone(bool granted, bool statusFollows = true) {
    MicrophoneAnswer answer;
    {
      std::lock_guard lock(mutex_);
      if (micAnswers_.empty()) return false;
      answer = std::move(micAnswers_.front());
      micAnswers_.erase(micAnswers_.begin());
      if (statusFollows)
        microphone = granted ? MicrophoneAuthorizationStatus::authorized : MicrophoneAuthorizationStatus::denied;
    }
    answer(granted);
    return true;
  }
  // Answers the oldest speech request; the status follows the answer first, as the
  // system's does. False when none is pending.
  bool answerSpeech(SpeechAuthorizationStatus status) {
    SpeechAnswer answer;
    {
      std::lock_guard lock(mutex_);
      if (speechAnswers_.empty()) return false;
      answer = std::move(speechAnswers_.front());
      speechAnswers_.erase(speechAnswers_.begin());
      speech = status;
    }
    answer(status);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<MicrophoneAnswer> micAnswers_;
  std::vector<SpeechAnswer> speechAnswers_;
};

}  // namespace cw::test
