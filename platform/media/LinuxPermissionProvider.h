// LinuxPermissionProvider: Linux asks no one. The microphone is granted when an input opens
// (a failure to open shows as a failed start), and there is no speech permission: every
// status is authorized and every request is granted at once, on the calling thread.
//
//   LinuxPermissionProvider permissions;
//   permissions.requestMicrophoneAccess([](bool granted) { /* true */ });
#pragma once

#include "platform/media/PermissionProvider.h"

namespace cw {

class LinuxPermissionProvider final : public PermissionProvider {
 public:
  // Any thread; never blocks.
  [[nodiscard]] MicrophoneAuthorizationStatus microphoneStatus() const override {
    return MicrophoneAuthorizationStatus::authorized;
  }
  // Any thread; never blocks.
  [[nodiscard]] SpeechAuthorizationStatus speechRecognitionStatus() const override {
    return SpeechAuthorizationStatus::authorized;
  }
  // Main thread; never blocks; answers before it returns.
  void requestMicrophoneAccess(MicrophoneAnswer answer) override {
    if (answer) answer(true);
  }
  // Main thread; never blocks; answers before it returns.
  void requestSpeechRecognitionAuthorization(SpeechAnswer answer) override {
    if (answer) answer(SpeechAuthorizationStatus::authorized);
  }
};

}  // namespace cw
