// HandsFreeWiring: joins the voice-activity detector and the speech tracker to the
// teleprompter model for the two hands-free scroll modes. Carries the model's settings in,
// their published values out, starts and stops them when the user asks (the model's
// onToggleVADListening), asks for the microphone and speech permissions first, and falls
// back to the manual mode, stored, when one is refused.
//
// Every subscription delivers on the main queue, asynchronously and in order. A mode
// change stops both components and never starts them. A permission answer that arrives
// after the scroll mode changed (or was assigned again) starts nothing and refuses nothing.
//
//   HandsFreeWiring wiring({model, recording.selectedMicID(), vad, tracker, permissions, main});
//   wiring.setupVoiceActivity();
//   wiring.setupSpeechTracking();
//   model.onToggleVADListening();   // play/pause in a voice mode
//
// Main thread only, except the audio forwarding, which runs on the detector's audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/handsfree/SpeechTracker.h"
#include "app/handsfree/VoiceActivityDetector.h"
#include "app/model/ScrollMode.h"
#include "app/model/TeleprompterModel.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/PermissionProvider.h"

namespace cw {

class HandsFreeWiring {
 public:
  // Detector sensitivity mapping: multiplier = (1 - sensitivity / 100) x kRange + kMinimum.
  static constexpr double kMultiplierRange = 3.8;
  static constexpr double kMultiplierMinimum = 1.2;
  // The tracker's look-ahead in lines for one percent of the model's speechLookAhead.
  static constexpr double kLookAheadLinesPerPercent = 0.5 / 100;

  // Everything here must outlive the wiring. `selectedMicID` is the recording model's
  // microphone choice.
  struct Parts {
    TeleprompterModel& model;
    const Published<std::string>& selectedMicID;
    VoiceActivityDetector& vad;
    SpeechTracker& speechTracker;
    PermissionProvider& permissions;
    Scheduler& main;
  };

  explicit HandsFreeWiring(Parts parts);
  // Main thread. Removes the audio forwarding; the subscriptions end with the wiring.
  ~HandsFreeWiring();
  HandsFreeWiring(const HandsFreeWiring&) = delete;
  HandsFreeWiring& operator=(const HandsFreeWiring&) = delete;

  // Main thread, once each, in this order.
  void setupVoiceActivity();
  void setupSpeechTracking();

  // Main thread. What the model's onToggleVADListening runs: first the voice-activity form,
  // after setupSpeechTracking the final one, which keeps the first for the other modes.
  void toggleVADListening();
  void toggleListening();
  // Main thread. The detector mapping with the model's current sensitivity and hold.
  void applyVADSettings();

  // The detector's multiplier for a sensitivity in percent.
  [[nodiscard]] static double sensitivityMultiplier(double vadSensitivity);

 private:
  // The scroll-mode assignment a permission request was made under.
  struct Ticket {
    std::uint64_t generation;
    ScrollMode mode;
  };

  template <class F>
  [[nodiscard]] auto guarded(F handler);
  [[nodiscard]] Ticket ticket() const { return {modeGeneration_, model_.scrollMode().get()}; }
  [[nodiscard]] bool isCurrent(const Ticket& t) const {
    return t.generation == modeGeneration_ && t.mode == model_.scrollMode().get();
  }

  void onMicrophoneChanged(const std::string& uid);
  void onScrollModeChanged(ScrollMode mode);
  void onVADSettingsChanged(double sensitivity, double hold);
  void onSpeechScrollProportion(double proportion);
  void startVoiceActivityListening();
  void onMicrophoneAccessResult(bool granted, Ticket t);
  void startSpeechTracking();
  void requestSpeechPermissions(Ticket t, bool afterGrant);
  void continueSpeechPermissions(bool granted, Ticket t);
  void onSpeechPermissionResult(bool granted, Ticket t);
  void refuse();

  TeleprompterModel& model_;
  const Published<std::string>& selectedMicID_;
  VoiceActivityDetector& vad_;
  SpeechTracker& speechTracker_;
  PermissionProvider& permissions_;
  Scheduler& main_;
  CancellableBag vadCancellables_;
  CancellableBag speechCancellables_;
  std::uint64_t modeGeneration_ = 0;  // moves on with every scroll-mode assignment handled
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // handlers and answers hold it weakly
};

}  // namespace cw
