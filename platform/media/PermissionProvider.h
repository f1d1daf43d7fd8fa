// PermissionProvider: the system's answers on access to the microphone and to speech
// recognition. Answers may come on any thread; callers move them to their own queue.
// Implementations: LinuxPermissionProvider for the app, a fake in tests.
//
//   if (permissions.microphoneStatus() == MicrophoneAuthorizationStatus::notDetermined)
//     permissions.requestMicrophoneAccess([&](bool granted) { main.post([=] { ... }); });
#pragma once

#include <functional>

#include "platform/media/SpeechRecognizer.h"

namespace cw {

enum class MicrophoneAuthorizationStatus { notDetermined, denied, restricted, authorized };

class PermissionProvider {
 public:
  using MicrophoneAnswer = std::function<void(bool granted)>;
  using SpeechAnswer = std::function<void(SpeechAuthorizationStatus status)>;

  virtual ~PermissionProvider() = default;
  // Any thread; never blocks.
  [[nodiscard]] virtual MicrophoneAuthorizationStatus microphoneStatus() const = 0;
  // Any thread; never blocks. Whether speech recognition may be used, recognizer or not.
  [[nodiscard]] virtual SpeechAuthorizationStatus speechRecognitionStatus() const = 0;
  // Main thread; never blocks. `answer` runs once, on any thread (possibly before this returns).
  virtual void requestMicrophoneAccess(MicrophoneAnswer answer) = 0;
  // Main thread; never blocks. `answer` runs once, on any thread (possibly before this returns).
  virtual void requestSpeechRecognitionAuthorization(SpeechAnswer answer) = 0;
};

}  // namespace cw
