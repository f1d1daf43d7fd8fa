/*
 * Connects the teleprompter model to the voice-activity detector, the speech tracker and the
 * permission service for hands-free scrolling. The two setup methods subscribe to observables and
 * deliver on the main scheduler through handlers guarded by a weak handle to alive_, so deliveries
 * after destruction do nothing. Each asynchronous permission request carries a ticket, and results
 * that isCurrent rejects are dropped. A refused permission falls back to manual scrolling.
 * setupSpeechTracking must follow setupVoiceActivity, because it wraps the toggle handler that
 * setupVoiceActivity installs.
 */
#include "app/handsfree/HandsFreeWiring.h"

#include <tuple>

namespace cw {

HandsFreeWiring::HandsFreeWiring(Parts parts)
    : model_(parts.model),
      selectedMicID_(parts.selectedMicID),
      vad_(parts.vad),
      speechTracker_(parts.speechTracker),
      permissions_(parts.permissions),
      main_(parts.main) {}

// Clears the audio callback so the detector stops calling into the tracker pointer that this
// object captured.
HandsFreeWiring::~HandsFreeWiring() { vad_.setOnAudioBuffer(nullptr); }

template <class F>
auto HandsFreeWiring::guarded(F handler) {
  // The weak handle is copied into the lambda, and the handler runs, with the values forwarded
  // unchanged, only while alive_ still exists.
  return [alive = std::weak_ptr<int>(alive_), handler = std::move(handler)](const auto&... values) {
    if (alive.lock()) handler(values...);
  };
}

double HandsFreeWiring::sensitivityMultiplier(double vadSensitivity) {
  // Maps sensitivity from 0 to 100 inversely. A sensitivity of 100 gives kMultiplierMinimum, 0
  // gives kMultiplierMinimum plus kMultiplierRange, and 50 gives the midpoint.
  return (1 - vadSensitivity / 100) * kMultiplierRange + kMultiplierMinimum;
}

void HandsFreeWiring::setupVoiceActivity() {
  vad_.setPreferredDeviceUID(selectedMicID_.get());

  // dropFirst skips the device already applied above, and removeDuplicates avoids restarting the
  // detector when the same device is assigned again.
  selectedMicID_.publisher().dropFirst().removeDuplicates().receiveOn(main_)
      .sink(guarded([this](const std::string& uid) { onMicrophoneChanged(uid); }))
      .store(vadCancellables_);
  vad_.isListening().publisher().receiveOn(main_)
      .sink(guarded([this](bool listening) { model_.setVadIsListening(listening); }))
      .store(vadCancellables_);
  vad_.currentRMS().publisher().receiveOn(main_)
      .sink(guarded([this](float rms) { model_.setVadCurrentRMS(rms); }))
      .store(vadCancellables_);
  vad_.isSpeaking().publisher().receiveOn(main_)
      .sink(guarded([this](bool speaking) { model_.handleVoiceActivity(speaking); }))
      .store(vadCancellables_);
  // dropFirst leaves the starting mode to the check at the end of this method, because
  // onScrollModeChanged would stop the listeners and pause.
  model_.scrollMode().publisher().dropFirst().receiveOn(main_)
      .sink(guarded([this](ScrollMode mode) { onScrollModeChanged(mode); }))
      .store(vadCancellables_);
  // combineLatest delivers once both values exist and again when either changes, so the detector
  // always receives the two settings together.
  combineLatest(model_.vadSensitivity().publisher(), model_.vadHoldDuration().publisher()).receiveOn(main_)
      .sink(guarded([this](const std::tuple<double, double>& v) { onVADSettingsChanged(std::get<0>(v), std::get<1>(v)); }))
      .store(vadCancellables_);
  model_.scrollResetToken().publisher().dropFirst().receiveOn(main_)
      .sink(guarded([this](std::int64_t) { vad_.recalibrate(); }))
      .store(vadCancellables_);

  // This is the plain voice-activity toggle; setupSpeechTracking wraps it.
  model_.onToggleVADListening = guarded([this] { toggleVADListening(); });

  const ScrollMode mode = model_.scrollMode().get();
  // Only the hands-free modes get the detector settings at start. Manual mode gets them on its
  // next change into a hands-free mode.
  if (mode == ScrollMode::voiceActivated || mode == ScrollMode::speechTracked) applyVADSettings();
}

void HandsFreeWiring::setupSpeechTracking() {
  // The audio thread: only the tracker's request hand-over is touched here.
  vad_.setOnAudioBuffer([alive = std::weak_ptr<int>(alive_), tracker = &speechTracker_](const AudioBuffer& buffer, double) {
    if (alive.lock()) tracker->appendAudioBuffer(buffer);
  });

  speechTracker_.isTracking().publisher().receiveOn(main_)
      .sink(guarded([this](bool tracking) { model_.setIsSpeechTracking(tracking); }))
      .store(speechCancellables_);
  speechTracker_.status().publisher().receiveOn(main_)
      .sink(guarded([this](TrackingStatus s) { model_.setSpeechTrackingStatus(std::string(rawValue(s))); }))
      .store(speechCancellables_);
  speechTracker_.scrollProportion().publisher().receiveOn(main_)
      .sink(guarded([this](double p) { onSpeechScrollProportion(p); }))
      .store(speechCancellables_);
  vad_.isSpeaking().publisher().receiveOn(main_)
      .sink(guarded([this](bool speaking) { speechTracker_.setVadIsSpeaking(speaking); }))
      .store(speechCancellables_);

  // The tracker takes lines, not percent: the look-ahead is multiplied by
  // kLookAheadLinesPerPercent.
  speechTracker_.setLookAheadLines(model_.speechLookAhead().get() * kLookAheadLinesPerPercent);

  model_.speechLookAhead().publisher().receiveOn(main_)
      .sink(guarded([this](double) {
        // The current value: a later assignment may already have been stored.
        speechTracker_.setLookAheadLines(model_.speechLookAhead().get() * kLookAheadLinesPerPercent);
      }))
      .store(speechCancellables_);
  model_.script().publisher().receiveOn(main_)
      .sink(guarded([this](const std::string& script) { speechTracker_.loadScript(script); }))
      .store(speechCancellables_);
  model_.scrollResetToken().publisher().dropFirst().receiveOn(main_)
      .sink(guarded([this](std::int64_t) { speechTracker_.reset(); }))
      .store(speechCancellables_);

  // In speech-tracked mode the toggle goes to toggleListening; in any other mode it goes to the
  // handler that setupVoiceActivity installed.
  auto previous = model_.onToggleVADListening;
  model_.onToggleVADListening = guarded([this, previous] {
    if (model_.scrollMode().get() == ScrollMode::speechTracked) toggleListening();
    else if (previous) previous();
  });
}

void HandsFreeWiring::toggleListening() {
  if (model_.scrollMode().get() != ScrollMode::speechTracked) {
    toggleVADListening();
    return;
  }
  // Stopping tracking also stops the detector that feeds it audio. Starting goes through the
  // permission chain first.
  if (speechTracker_.isTracking().get()) {
    speechTracker_.stop();
    vad_.stopListening();
  } else {
    startSpeechTracking();
  }
}

void HandsFreeWiring::toggleVADListening() {
  if (vad_.isListening().get()) vad_.stopListening();
  else startVoiceActivityListening();
}

void HandsFreeWiring::applyVADSettings() {
  onVADSettingsChanged(model_.vadSensitivity().get(), model_.vadHoldDuration().get());
}

void HandsFreeWiring::onVADSettingsChanged(double sensitivity, double hold) {
  const double multiplier = sensitivityMultiplier(sensitivity);
  vad_.setSensitivityMultiplier(multiplier);
  // The tap multiplier is derived from the same multiplier, and both hold durations take the one
  // model value.
  vad_.setTapMultiplier(VoiceActivityDetector::tapMultiplierFor(multiplier));
  vad_.setHoldDuration(hold);
  vad_.setTapHoldDuration(hold);
}

void HandsFreeWiring::onMicrophoneChanged(const std::string& uid) {
  vad_.setPreferredDeviceUID(uid);
  // A running detector restarts so that the new device takes effect. A stopped detector only
  // records the device.
  if (vad_.isListening().get()) {
    vad_.stopListening();
    vad_.startListening();
  }
}

void HandsFreeWiring::onScrollModeChanged(ScrollMode mode) {
  ++modeGeneration_;
  switch (mode) {
    case ScrollMode::speechTracked:
      // Entering a hands-free mode only stops both components and reapplies the settings;
      // listening starts later, through the toggle.
      vad_.stopListening();
      speechTracker_.stop();
      applyVADSettings();
      break;
    case ScrollMode::voiceActivated:
      speechTracker_.stop();
      vad_.stopListening();
      applyVADSettings();
      break;
    case ScrollMode::manual:
      speechTracker_.stop();
      vad_.stopListening();
      // pause() is the transition snapshot, the countdown's end and both flags cleared.
      if (model_.isPlaying().get() || model_.isCountingDown().get()) model_.pause();
      break;
  }
}

void HandsFreeWiring::onSpeechScrollProportion(double proportion) {
  // Ignores proportions that arrive outside speech-tracked mode, such as ones queued before a
  // switch to manual.
  if (model_.scrollMode().get() == ScrollMode::speechTracked) model_.setSpeechScrollProportion(proportion);
}

void HandsFreeWiring::startVoiceActivityListening() {
  switch (permissions_.microphoneStatus()) {
    case MicrophoneAuthorizationStatus::authorized: vad_.startListening(); break;
    case MicrophoneAuthorizationStatus::notDetermined: {
      const Ticket t = ticket();
      // The callback only posts to the main queue, and the posted task checks the weak handle and
      // the ticket before it acts.
      permissions_.requestMicrophoneAccess([alive = std::weak_ptr<int>(alive_), self = this, main = &main_, t](bool granted) {
        main->post([alive, self, t, granted] {
          if (alive.lock()) self->onMicrophoneAccessResult(granted, t);
        });
      });
      break;
    }
    case MicrophoneAuthorizationStatus::denied:
    case MicrophoneAuthorizationStatus::restricted: refuse(); break;
  }
}

void HandsFreeWiring::onMicrophoneAccessResult(bool granted, Ticket t) {
  if (!isCurrent(t)) return;
  if (granted) vad_.startListening();
  else refuse();
}

// Starts a new permission chain with a fresh ticket. With afterGrant false, a not-determined
// microphone triggers a request.
void HandsFreeWiring::startSpeechTracking() { requestSpeechPermissions(ticket(), false); }

void HandsFreeWiring::requestSpeechPermissions(Ticket t, bool afterGrant) {
  MicrophoneAuthorizationStatus mic = permissions_.microphoneStatus();
  // Just granted: asking again would only repeat the question if the status lags behind.
  if (afterGrant && mic == MicrophoneAuthorizationStatus::notDetermined) mic = MicrophoneAuthorizationStatus::authorized;
  switch (mic) {
    case MicrophoneAuthorizationStatus::notDetermined:
      permissions_.requestMicrophoneAccess([alive = std::weak_ptr<int>(alive_), self = this, main = &main_, t](bool granted) {
        main->post([alive, self, t, granted] {
          if (alive.lock()) self->continueSpeechPermissions(granted, t);
        });
      });
      break;
    case MicrophoneAuthorizationStatus::authorized:
      // Once the microphone is available, speech recognition is requested next, and only an
      // authorized status counts as granted.
      permissions_.requestSpeechRecognitionAuthorization(
          [alive = std::weak_ptr<int>(alive_), self = this, main = &main_, t](SpeechAuthorizationStatus status) {
            main->post([alive, self, t, status] {
              if (alive.lock()) self->onSpeechPermissionResult(status == SpeechAuthorizationStatus::authorized, t);
            });
          });
      break;
    case MicrophoneAuthorizationStatus::denied:
    // A denied or restricted microphone ends the chain as refused, synchronously.
    case MicrophoneAuthorizationStatus::restricted: onSpeechPermissionResult(false, t); break;
  }
}

void HandsFreeWiring::continueSpeechPermissions(bool granted, Ticket t) {
  if (!isCurrent(t)) return;
  // On a grant this re-enters with afterGrant, so the microphone counts as authorized and speech
  // authorization is requested.
  if (granted) requestSpeechPermissions(t, true);
  else onSpeechPermissionResult(false, t);
}

void HandsFreeWiring::onSpeechPermissionResult(bool granted, Ticket t) {
  if (!isCurrent(t)) return;
  if (!granted) {
    refuse();
    return;
  }
  // The settings are applied and the detector started first, because the tracker's audio comes
  // from the detector's buffer callback. The script is reloaded so tracking starts on the current
  // text.
  applyVADSettings();
  vad_.startListening();
  speechTracker_.loadScript(model_.script().get());
  speechTracker_.start();
}

// Switching to manual reaches onScrollModeChanged through the scroll-mode subscription, which
// stops both listeners and pauses playback.
void HandsFreeWiring::refuse() { model_.setScrollMode(ScrollMode::manual); }

}  // namespace cw
