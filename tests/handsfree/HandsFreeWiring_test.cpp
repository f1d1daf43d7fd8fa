/*
 * Tests the wiring that joins the teleprompter model to the voice-activity detector and the speech
 * tracker. Settings and the selected microphone flow from the model to the detector and the
 * tracker, and their listening, level, speaking and proportion values flow back to the model. The
 * model's toggle callback asks for microphone and then speech permission before starting either
 * one. A VirtualScheduler is the main queue, so every subscription delivery and permission answer
 * lands only when a test drives it, while fake input, recognizer and permission providers let
 * cases count starts and requests.
 */
#include "app/handsfree/HandsFreeWiring.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/LazySpeechRecognizer.h"
#include "tests/fakes/FakeAudioInput.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakePermissionProvider.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/FakeSpeechRecognizer.h"

namespace cw::test {
namespace {

using Mic = MicrophoneAuthorizationStatus;
using Speech = SpeechAuthorizationStatus;

// Two lines of eight words in all, which is why the tracker is expected to hold 8 script words.
constexpr const char* kWiringScript = "Good morning everyone\nand welcome to the show";

// Members are built in declaration order and destroyed in reverse. The model, the detector and the
// tracker are declared after what they refer to, and wiring is declared last so that it goes
// first. Loop cases reset wiring before building again, so no wiring ever refers to a replaced
// provider.
class HandsFreeWiringTest : public ::testing::Test {
 protected:
  // The script is set before any wiring exists, so set-up checks that the tracker still gets it
  // through its subscription.
  HandsFreeWiringTest() { model->setScript(kWiringScript); }

  // Builds the wiring and runs both set-ups, as the delegate does at start-up.
  void setUp(ScrollMode mode = ScrollMode::manual) {
    // The mode is delivered before the wiring is built, so the new wiring never sees it as a
    // change.
    model->setScrollMode(mode);
    main.runUntilIdle();
    wiring = std::make_unique<HandsFreeWiring>(
        HandsFreeWiring::Parts{*model, selectedMicID, vad, tracker, *permissionsStore, main});
    wiring->setupVoiceActivity();
    wiring->setupSpeechTracking();
    // Flushes the first values that the subscriptions queue, such as the default sensitivity
    // reaching the detector.
    main.runUntilIdle();
  }
  void toggle() {
    // setupVoiceActivity installs this callback on the model. Without it the helper's test fails
    // here.
    ASSERT_TRUE(model->onToggleVADListening);
    model->onToggleVADListening();
    main.runUntilIdle();
  }
  void setMode(ScrollMode mode) {
    model->setScrollMode(mode);
    main.runUntilIdle();
  }
  // Toggles and grants speech recognition if it is asked for (the microphone is granted).
  void toggleGranting() {
    toggle();
    // Only answers a speech request if one is open. The voice-activated mode never makes one.
    if (permissions().pendingSpeech() > 0) {
      permissions().answerSpeech(Speech::authorized);
      main.runUntilIdle();
    }
  }
  // Brings the detector and the tracker up in `mode` with every permission granted.
  void startListeningIn(ScrollMode mode) {
    setUp(mode);
    toggleGranting();
    // Both asserts run inside this helper, so a failure returns from the helper rather than from
    // the test.
    ASSERT_TRUE(vad.isListening().get());
    ASSERT_EQ(tracker.isTracking().get(), mode == ScrollMode::speechTracked);
  }
  std::optional<std::string> storedMode() const { return prefs->stringValue("cw.scrollMode"); }
  FakePermissionProvider& permissions() { return *permissionsStore; }
  // A fresh provider; only while no wiring refers to the old one.
  void resetPermissions(Mic microphone) {
    ASSERT_FALSE(wiring);
    permissionsStore = std::make_unique<FakePermissionProvider>();
    permissionsStore->microphone = microphone;
  }

  // Captures log lines so tests can look for messages such as the recalibration notice.
  ScopedLogCapture logs;
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  VirtualScheduler main;
  std::unique_ptr<TeleprompterModel> model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
  // The microphone ID the wiring watches. Tests assign to it to drive microphone changes.
  Published<std::string> selectedMicID{std::string("usb-mic")};
  FakeAudioInput input;
  VoiceActivityDetector vad{input, main};
  std::shared_ptr<FakeSpeechRecognizer> recognizer = std::make_shared<FakeSpeechRecognizer>();
  // The tracker's own look at the speech status, which the wiring's answers never refuse
  // before it starts (the wiring's provider is replaced between cases).
  FakePermissionProvider trackerPermissions;
  SpeechTracker tracker{recognizer, trackerPermissions, main};
  std::unique_ptr<FakePermissionProvider> permissionsStore = std::make_unique<FakePermissionProvider>();
  std::unique_ptr<HandsFreeWiring> wiring;
};

TEST(HandsFreeWiringMapping, SensitivityGivesTheMultiplier) {
  struct Case {
    double sensitivity;
    double multiplier;
  };
  // These four points lie on one line: 5.0 at 0 and 1.2 at 100, a drop of 0.038 per point. So 50
  // gives 5.0 - 1.9 = 3.1 and 75 gives 5.0 - 2.85 = 2.15.
  for (Case c : {Case{0, 5.0}, Case{75, 2.15}, Case{100, 1.2}, Case{50, 3.1}}) {
    EXPECT_NEAR(HandsFreeWiring::sensitivityMultiplier(c.sensitivity), c.multiplier, 1e-12) << c.sensitivity;
  }
}

TEST_F(HandsFreeWiringTest, SetUpCopiesTheMicrophoneAndTheInitialValues) {
  // A look-ahead of 40 becomes 0.2 lines in the tracker, and 60 later gives 0.3, so the model
  // value is divided by 200.
  model->setSpeechLookAhead(40);
  setUp();
  EXPECT_EQ(vad.preferredDeviceUID(), "usb-mic");
  EXPECT_FALSE(model->vadIsListening().get());
  EXPECT_EQ(model->vadCurrentRMS().get(), 0.0f);
  EXPECT_FALSE(model->isSpeechTracking().get());
  EXPECT_EQ(model->speechTrackingStatus().get(), "Idle");
  EXPECT_DOUBLE_EQ(tracker.lookAheadLines(), 0.2);
  // The script reaches the tracker through its subscription, whatever the mode.
  EXPECT_EQ(tracker.scriptWords().size(), 8u);
  // Sensitivity 75 and hold 0.5 (the defaults) reach the detector shortly after set-up.
  EXPECT_NEAR(vad.sensitivityMultiplier(), 2.15, 1e-12);
  // The tap copy is the same 2.15 stored as a float.
  EXPECT_FLOAT_EQ(vad.tapMultiplier(), 2.15f);
  EXPECT_EQ(vad.holdDuration(), 0.5);
  EXPECT_EQ(vad.tapHoldDuration(), 0.5);
  EXPECT_FALSE(model->onToggleVADListening == nullptr);
}

TEST_F(HandsFreeWiringTest, DetectorSettingsApplyAtOnceOnlyInTheVoiceModes) {
  struct Case {
    ScrollMode mode;
    bool atOnce;
  };
  for (Case c : {Case{ScrollMode::manual, false}, Case{ScrollMode::voiceActivated, true},
                 Case{ScrollMode::speechTracked, true}}) {
    SCOPED_TRACE(std::string(rawValue(c.mode)));
    VoiceActivityDetector detector(input, main);
    // Sensitivity 0 maps to 5.0, which differs from the detector's default, so the test can tell
    // when the value has been applied.
    model->setVadSensitivity(0);
    model->setScrollMode(c.mode);
    main.runUntilIdle();
    HandsFreeWiring w({*model, selectedMicID, detector, tracker, permissions(), main});
    w.setupVoiceActivity();
    // Right after setupVoiceActivity, only the voice modes have applied 5.0. In manual the
    // detector keeps its default until the queued delivery runs.
    EXPECT_NEAR(detector.sensitivityMultiplier(), c.atOnce ? 5.0 : VoiceActivityDetector::kDefaultSensitivityMultiplier,
                1e-12);
    main.runUntilIdle();
    // Once the queue drains, every mode has reached 5.0.
    EXPECT_NEAR(detector.sensitivityMultiplier(), 5.0, 1e-12);
  }
}

TEST_F(HandsFreeWiringTest, SettingChangesReachAListeningDetector) {
  startListeningIn(ScrollMode::voiceActivated);
  model->setVadSensitivity(100);
  model->setVadHoldDuration(1.5);
  // Until the main queue runs, the detector keeps 2.15 from sensitivity 75. Sensitivity 100 then
  // gives 1.2.
  EXPECT_NEAR(vad.sensitivityMultiplier(), 2.15, 1e-12) << "delivered on the main queue, not at once";
  main.runUntilIdle();
  EXPECT_NEAR(vad.sensitivityMultiplier(), 1.2, 1e-12);
  EXPECT_FLOAT_EQ(vad.tapMultiplier(), 1.2f);
  EXPECT_EQ(vad.holdDuration(), 1.5);
  EXPECT_EQ(vad.tapHoldDuration(), 1.5);
  EXPECT_TRUE(vad.isListening().get());
}

// A stored sensitivity far outside 0...100 gives a multiplier beyond the float range; the
// detector's copies stay finite floats, whichever way they are set.
TEST_F(HandsFreeWiringTest, AnUnusableSensitivityStillGivesAFiniteTapMultiplier) {
  constexpr float kMax = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    double sensitivity;
    float tap;
  };
  // Huge sensitivities give multipliers past the float range. The tap copy clamps to plus or minus
  // float max: far below 0 gives a huge positive multiplier and so kMax. NaN falls back to 2.5.
  const Case cases[] = {
      {"far below 0", -1e300, kMax},
      {"far above 100", 1e300, -kMax},
      {"minus infinity", -std::numeric_limits<double>::infinity(), kMax},
      {"not a number: the default multiplier", std::numeric_limits<double>::quiet_NaN(), 2.5f},
  };
  startListeningIn(ScrollMode::voiceActivated);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model->setVadSensitivity(c.sensitivity);
    main.runUntilIdle();
    EXPECT_EQ(vad.tapMultiplier(), c.tap) << "applied while listening";
    // Spoiling the tap copy and then restarting checks that startListening copies it again from
    // the main multiplier.
    vad.stopListening();
    vad.setTapMultiplier(1.0f);
    vad.startListening();
    EXPECT_EQ(vad.tapMultiplier(), c.tap) << "copied at the start";
  }
}

TEST_F(HandsFreeWiringTest, LookAheadFollowsTheModel) {
  setUp();
  // Only the last value counts once the queue drains, so 60 gives 0.3.
  model->setSpeechLookAhead(10);
  model->setSpeechLookAhead(60);
  main.runUntilIdle();
  EXPECT_DOUBLE_EQ(tracker.lookAheadLines(), 0.3);
}

TEST_F(HandsFreeWiringTest, MicrophoneChangesStoreOrRestart) {
  setUp();
  // Not listening: only stored. The first value after set-up counts even though it is the same.
  selectedMicID.assign("usb-mic");
  main.runUntilIdle();
  EXPECT_EQ(input.startCount, 0);
  selectedMicID.assign("desk-mic");
  main.runUntilIdle();
  EXPECT_EQ(vad.preferredDeviceUID(), "desk-mic");
  EXPECT_EQ(input.startCount, 0);

  // The mode change is delivered first, so the toggle below starts the detector with the stored
  // desk-mic.
  model->setScrollMode(ScrollMode::voiceActivated);
  main.runUntilIdle();
  toggle();
  ASSERT_EQ(input.startCount, 1);
  EXPECT_EQ(input.lastPreferredId, "desk-mic");

  struct Step {
    const char* uid;
    int startsAfter;
  };
  // A repeat of the value before is dropped; a new one restarts (and recalibrates).
  for (Step s : {Step{"desk-mic", 1}, Step{"usb-mic", 2}, Step{"usb-mic", 2}, Step{"desk-mic", 3}}) {
    selectedMicID.assign(s.uid);
    main.runUntilIdle();
    EXPECT_EQ(input.startCount, s.startsAfter) << s.uid;
    EXPECT_EQ(input.lastPreferredId, s.uid);
    EXPECT_TRUE(vad.isListening().get());
    EXPECT_TRUE(vad.isCalibrating());
  }
}

TEST_F(HandsFreeWiringTest, TheFirstMicrophoneValueAfterSetUpIsHandledEvenWhenEqual) {
  startListeningIn(ScrollMode::voiceActivated);
  selectedMicID.assign("usb-mic");
  main.runUntilIdle();
  // While listening, even an equal first value restarts input, taking the start count from 1 to 2.
  // The next equal one is dropped.
  EXPECT_EQ(input.startCount, 2);
  selectedMicID.assign("usb-mic");
  main.runUntilIdle();
  EXPECT_EQ(input.startCount, 2);
}

TEST_F(HandsFreeWiringTest, DetectorValuesReachTheModel) {
  startListeningIn(ScrollMode::voiceActivated);
  EXPECT_TRUE(model->vadIsListening().get());
  // The RMS of a constant 0.25 buffer is 0.25, and it reaches the model once the queue runs.
  input.deliverConstant(0.25f, 1.0);
  main.runUntilIdle();
  EXPECT_EQ(model->vadCurrentRMS().get(), 0.25f);
  // Stopping sets the model's listening flag to false and its RMS to 0 within the toggle's drive.
  toggle();
  EXPECT_FALSE(model->vadIsListening().get());
  EXPECT_EQ(model->vadCurrentRMS().get(), 0.0f);
}

TEST_F(HandsFreeWiringTest, SpeakingPlaysInTheVoiceModeAndStoppingIsSilence) {
  // With a zero start delay, speech starts playback directly instead of a countdown.
  model->setStartDelaySeconds(0);
  startListeningIn(ScrollMode::voiceActivated);
  // Loud buffers after calibration on silence: speech.
  for (int i = 0; i < 10; ++i) input.deliverConstant(0.0f, 0.02 * i);
  input.deliverConstant(0.5f, 0.3);
  main.runUntilIdle();
  ASSERT_TRUE(vad.isSpeaking().get());
  EXPECT_TRUE(model->isPlaying().get());
  EXPECT_TRUE(tracker.vadIsSpeaking());
  toggle();  // stopping publishes isSpeaking false
  EXPECT_FALSE(model->isPlaying().get());
  EXPECT_FALSE(tracker.vadIsSpeaking());
}

TEST_F(HandsFreeWiringTest, ModeChangesStopBothAndStartNothing) {
  struct Case {
    ScrollMode from;
    ScrollMode to;
  };
  for (Case c : {Case{ScrollMode::voiceActivated, ScrollMode::speechTracked},
                 Case{ScrollMode::speechTracked, ScrollMode::voiceActivated},
                 Case{ScrollMode::speechTracked, ScrollMode::manual}, Case{ScrollMode::voiceActivated, ScrollMode::manual},
                 Case{ScrollMode::speechTracked, ScrollMode::speechTracked}}) {
    SCOPED_TRACE(std::string(rawValue(c.from)) + " -> " + std::string(rawValue(c.to)));
    // Each case starts with no wiring, so startListeningIn builds a fresh one.
    wiring.reset();
    startListeningIn(c.from);
    // Requests and starts are counted before the change, to show that the change itself asks for
    // nothing and starts nothing.
    const int requestsBefore = permissions().microphoneRequests + permissions().speechRequests;
    const int startsBefore = input.startCount;
    setMode(c.to);
    EXPECT_FALSE(vad.isListening().get());
    EXPECT_FALSE(tracker.isTracking().get());
    EXPECT_EQ(tracker.status().get(), TrackingStatus::idle);
    EXPECT_EQ(model->speechTrackingStatus().get(), "Idle");
    EXPECT_EQ(input.startCount, startsBefore);
    EXPECT_EQ(permissions().microphoneRequests + permissions().speechRequests, requestsBefore);
    // Going back to manual between cases leaves the detector and the tracker idle for the next
    // case.
    model->setScrollMode(ScrollMode::manual);
    main.runUntilIdle();
  }
}

TEST_F(HandsFreeWiringTest, ManualEndsPlaybackWithATransition) {
  struct Case {
    bool countingDown;
  };
  for (Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.countingDown ? "counting down" : "playing");
    wiring.reset();
    startListeningIn(ScrollMode::voiceActivated);
    // A 3 s delay makes play/pause begin a countdown instead of playing.
    model->setStartDelaySeconds(c.countingDown ? 3 : 0);
    model->restart();
    model->togglePlayPause();  // voice mode: the model's play/pause starts playback itself
    ASSERT_EQ(model->isCountingDown().get(), c.countingDown);
    ASSERT_EQ(model->isPlaying().get(), !c.countingDown);
    const auto token = model->transitionToken().get();
    setMode(ScrollMode::manual);
    EXPECT_FALSE(model->isPlaying().get());
    EXPECT_FALSE(model->isCountingDown().get());
    EXPECT_FALSE(model->isScrubbing().get());
    // Leaving for manual bumps the transition token by one and records whether playback was
    // running, which is false while counting down.
    EXPECT_EQ(model->transitionToken().get(), token + 1);
    EXPECT_EQ(model->preTransitionWasPlaying(), !c.countingDown);
    // Advancing past the 3 s countdown shows that it was cancelled, not just held.
    main.advance(std::chrono::seconds(5));
    EXPECT_FALSE(model->isPlaying().get()) << "the countdown was cancelled";
  }
}

TEST_F(HandsFreeWiringTest, ToggleFollowsThePermissionAnswers) {
  enum class Answer { none, grant, refuse };
  struct Case {
    const char* name;
    ScrollMode mode;
    Mic mic;
    Answer micAnswer;                    // to a microphone request, if one is made
    std::optional<Speech> speechAnswer;  // to a speech request, if one is made
    int micAsked, speechAsked;
    bool listening, tracking;
    ScrollMode after;
  };
  // Each case gives the microphone status before toggling, the answers given, the expected request
  // counts, whether the detector and the tracker run, and the mode left at the end.
  const Case cases[] = {
      {"voice, granted before", ScrollMode::voiceActivated, Mic::authorized, Answer::none, {}, 0, 0, true, false,
       ScrollMode::voiceActivated},
      {"voice, asked and granted", ScrollMode::voiceActivated, Mic::notDetermined, Answer::grant, {}, 1, 0, true, false,
       ScrollMode::voiceActivated},
      {"voice, asked and refused", ScrollMode::voiceActivated, Mic::notDetermined, Answer::refuse, {}, 1, 0, false,
       false, ScrollMode::manual},
      {"voice, denied", ScrollMode::voiceActivated, Mic::denied, Answer::none, {}, 0, 0, false, false,
       ScrollMode::manual},
      {"voice, restricted", ScrollMode::voiceActivated, Mic::restricted, Answer::none, {}, 0, 0, false, false,
       ScrollMode::manual},
      {"speech, both granted", ScrollMode::speechTracked, Mic::authorized, Answer::none, Speech::authorized, 0, 1, true,
       true, ScrollMode::speechTracked},
      {"speech, microphone asked then speech", ScrollMode::speechTracked, Mic::notDetermined, Answer::grant,
       Speech::authorized, 1, 1, true, true, ScrollMode::speechTracked},
      {"speech, microphone refused", ScrollMode::speechTracked, Mic::notDetermined, Answer::refuse, Speech::authorized,
       1, 0, false, false, ScrollMode::manual},
      {"speech, microphone denied", ScrollMode::speechTracked, Mic::denied, Answer::none, Speech::authorized, 0, 0,
       false, false, ScrollMode::manual},
      {"speech, microphone restricted", ScrollMode::speechTracked, Mic::restricted, Answer::none, Speech::authorized, 0,
       0, false, false, ScrollMode::manual},
      {"speech refused", ScrollMode::speechTracked, Mic::authorized, Answer::none, Speech::denied, 0, 1, false, false,
       ScrollMode::manual},
      {"speech restricted", ScrollMode::speechTracked, Mic::authorized, Answer::none, Speech::restricted, 0, 1, false,
       false, ScrollMode::manual},
      {"speech undecided", ScrollMode::speechTracked, Mic::authorized, Answer::none, Speech::notDetermined, 0, 1, false,
       false, ScrollMode::manual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wiring.reset();
    resetPermissions(c.mic);
    setUp(c.mode);
    // The stored mode is cleared, so any stored value afterwards can only come from a refusal.
    prefs->remove("cw.scrollMode");
    toggle();
    if (c.micAnswer != Answer::none) {
      ASSERT_TRUE(permissions().answerMicrophone(c.micAnswer == Answer::grant));
      main.runUntilIdle();
    }
    // Answered only if the chain got as far as asking for speech. A refused or denied microphone
    // stops it before that.
    if (c.speechAnswer && permissions().pendingSpeech() > 0) {
      ASSERT_TRUE(permissions().answerSpeech(*c.speechAnswer));
      main.runUntilIdle();
    }
    EXPECT_EQ(permissions().microphoneRequests, c.micAsked);
    EXPECT_EQ(permissions().speechRequests, c.speechAsked);
    EXPECT_EQ(vad.isListening().get(), c.listening);
    EXPECT_EQ(tracker.isTracking().get(), c.tracking);
    EXPECT_EQ(model->scrollMode().get(), c.after);
    // Every failing case falls back to manual and stores it. Every success leaves the store
    // untouched.
    if (c.after == ScrollMode::manual) EXPECT_EQ(storedMode(), "manual") << "the refusal is stored";
    else EXPECT_EQ(storedMode(), std::nullopt);
    if (c.tracking) {
      EXPECT_EQ(model->speechTrackingStatus().get(), "Listening\u2026");
      EXPECT_TRUE(model->isSpeechTracking().get());
      // The tracked session started the input with the selected microphone.
      EXPECT_EQ(input.lastPreferredId, "usb-mic");
    }
    setMode(ScrollMode::manual);
  }
}

TEST_F(HandsFreeWiringTest, ToggleAgainStopsWhatRuns) {
  struct Case {
    ScrollMode mode;
  };
  for (Case c : {Case{ScrollMode::voiceActivated}, Case{ScrollMode::speechTracked}}) {
    SCOPED_TRACE(std::string(rawValue(c.mode)));
    wiring.reset();
    startListeningIn(c.mode);
    toggle();
    EXPECT_FALSE(vad.isListening().get());
    EXPECT_FALSE(tracker.isTracking().get());
    EXPECT_EQ(model->scrollMode().get(), c.mode);
    // Toggling while running stops both but keeps the mode.
    toggleGranting();  // and again starts
    EXPECT_TRUE(vad.isListening().get());
    EXPECT_EQ(tracker.isTracking().get(), c.mode == ScrollMode::speechTracked);
    setMode(ScrollMode::manual);
  }
}

TEST_F(HandsFreeWiringTest, SpeechStartAppliesSettingsAndLoadsTheCurrentScript) {
  setUp(ScrollMode::speechTracked);
  model->setVadSensitivity(0);
  model->setScript("Brand new words here");
  // Toggled before the subscriptions deliver: the start itself uses the current values.
  model->onToggleVADListening();
  main.runUntilIdle();
  permissions().answerSpeech(Speech::authorized);
  main.runUntilIdle();
  // 5.0 comes from sensitivity 0 and the four words come from the new script, although neither
  // subscription had delivered before the toggle.
  EXPECT_NEAR(vad.sensitivityMultiplier(), 5.0, 1e-12);
  EXPECT_EQ(tracker.scriptWords().size(), 4u);
  EXPECT_TRUE(tracker.isTracking().get());
}

TEST_F(HandsFreeWiringTest, AnAnswerAfterTheModeChangedStartsNothing) {
  struct Case {
    const char* name;
    ScrollMode mode;
    bool answerMicrophone;  // else the speech request is the one left open
    bool granted;
    ScrollMode changedTo;
  };
  const Case cases[] = {
      {"voice granted after a switch to manual", ScrollMode::voiceActivated, true, true, ScrollMode::manual},
      {"voice refused after a switch to speech", ScrollMode::voiceActivated, true, false, ScrollMode::speechTracked},
      {"voice granted after the same mode again", ScrollMode::voiceActivated, true, true, ScrollMode::voiceActivated},
      {"speech mic granted after a switch", ScrollMode::speechTracked, true, true, ScrollMode::voiceActivated},
      {"speech mic refused after a switch", ScrollMode::speechTracked, true, false, ScrollMode::voiceActivated},
      {"speech granted after a switch", ScrollMode::speechTracked, false, true, ScrollMode::manual},
      {"speech refused after a switch", ScrollMode::speechTracked, false, false, ScrollMode::voiceActivated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wiring.reset();
    // An undetermined microphone leaves its request open. An authorized one lets the chain move
    // on, so the speech request is the one left open.
    resetPermissions(c.answerMicrophone ? Mic::notDetermined : Mic::authorized);
    setUp(c.mode);
    toggle();
    // The mode changes while the request is still open.
    setMode(c.changedTo);
    const int speechAsked = permissions().speechRequests;
    if (c.answerMicrophone) ASSERT_TRUE(permissions().answerMicrophone(c.granted));
    else ASSERT_TRUE(permissions().answerSpeech(c.granted ? Speech::authorized : Speech::denied));
    main.runUntilIdle();
    EXPECT_FALSE(vad.isListening().get());
    EXPECT_FALSE(tracker.isTracking().get());
    EXPECT_EQ(model->scrollMode().get(), c.changedTo) << "a late refusal does not override the newer choice";
    EXPECT_EQ(permissions().speechRequests, speechAsked) << "the chain goes no further";
    setMode(ScrollMode::manual);
  }
}

TEST_F(HandsFreeWiringTest, AnswersFromAnotherThreadWaitForTheMainQueue) {
  permissions().microphone = Mic::notDetermined;
  setUp(ScrollMode::speechTracked);
  toggle();
  // The answer arrives on another thread. Its continuation waits for the main queue, so the speech
  // request is made only after runUntilIdle.
  std::thread([&] { permissions().answerMicrophone(true); }).join();
  EXPECT_EQ(permissions().speechRequests, 0);
  main.runUntilIdle();
  ASSERT_EQ(permissions().speechRequests, 1);
  // Likewise, the speech grant from another thread starts tracking only when the main queue runs.
  std::thread([&] { permissions().answerSpeech(Speech::authorized); }).join();
  EXPECT_FALSE(tracker.isTracking().get());
  main.runUntilIdle();
  EXPECT_TRUE(tracker.isTracking().get());
}

TEST_F(HandsFreeWiringTest, AGrantWhoseStatusLagsDoesNotAskAgain) {
  permissions().microphone = Mic::notDetermined;
  setUp(ScrollMode::speechTracked);
  toggle();
  // The grant reports success while the provider's status stays undetermined. The wiring must go
  // on to the speech request instead of asking for the microphone again.
  ASSERT_TRUE(permissions().answerMicrophone(true, /*statusFollows=*/false));
  main.runUntilIdle();
  EXPECT_EQ(permissions().microphoneRequests, 1);
  ASSERT_TRUE(permissions().answerSpeech(Speech::authorized));
  main.runUntilIdle();
  EXPECT_TRUE(tracker.isTracking().get());
}

TEST_F(HandsFreeWiringTest, ProportionReachesTheModelOnlyInTheSpeechMode) {
  setUp(ScrollMode::speechTracked);
  EXPECT_EQ(model->speechScrollProportion().get(), 0.0) << "the tracker's initial 0 replaces the model's -1";

  wiring.reset();
  setMode(ScrollMode::voiceActivated);
  // -1 is the model's value when there is no proportion. A wiring built in the voice mode leaves
  // it untouched.
  model->setSpeechScrollProportion(-1.0);
  setUp(ScrollMode::voiceActivated);
  EXPECT_EQ(model->speechScrollProportion().get(), -1.0);
  setMode(ScrollMode::speechTracked);
  toggle();
  permissions().answerSpeech(Speech::authorized);
  main.runUntilIdle();
  ASSERT_TRUE(tracker.isTracking().get());
  // A partial result that matches the first four script words moves the confirmed index forward.
  recognizer->lastTask().partial("good morning everyone and");
  main.runUntilIdle();
  ASSERT_GT(tracker.confirmedWordIndex().get(), 0);
  // In the speech mode the tracker's proportion is copied into the model, and the status text
  // reports tracking.
  EXPECT_EQ(model->speechScrollProportion().get(), tracker.scrollProportion().get());
  EXPECT_EQ(model->speechTrackingStatus().get(), "Tracking position");
}

TEST_F(HandsFreeWiringTest, ResetTokenRecalibratesAndRewindsButNotAtSetUp) {
  model->restart();  // a token that is not 0 at set-up
  startListeningIn(ScrollMode::speechTracked);
  // The token was already nonzero at set-up, yet set-up starts no recalibration. Only a later
  // change does.
  EXPECT_FALSE(logs.sink().contains("VAD recalibrating noise floor"));
  const auto session = tracker.recognitionSessionID();

  // Twelve quiet buffers end calibration, so the check after the restart can see it begin again.
  for (int i = 0; i < 12; ++i) input.deliverConstant(0.01f, 0.02 * i);
  main.runUntilIdle();
  ASSERT_FALSE(vad.isCalibrating());
  recognizer->lastTask().partial("good morning everyone and");
  main.runUntilIdle();
  ASSERT_GT(tracker.confirmedWordIndex().get(), 0);

  // A new reset token recalibrates the detector, rewinds the tracker to word 0, starts a new
  // recognition session and sends proportion 0 to the model.
  model->restart();
  main.runUntilIdle();
  EXPECT_TRUE(vad.isCalibrating());
  EXPECT_TRUE(logs.sink().contains("VAD recalibrating noise floor"));
  EXPECT_EQ(tracker.confirmedWordIndex().get(), 0);
  EXPECT_GT(tracker.recognitionSessionID(), session);
  EXPECT_EQ(model->speechScrollProportion().get(), 0.0) << "the reset value reaches the model in this mode";
}

TEST_F(HandsFreeWiringTest, EditingTheScriptWhileTrackingRestartsAtWordZero) {
  setUp(ScrollMode::speechTracked);
  toggle();
  permissions().answerSpeech(Speech::authorized);
  main.runUntilIdle();
  recognizer->lastTask().partial("good morning everyone and");
  main.runUntilIdle();
  ASSERT_GT(tracker.confirmedWordIndex().get(), 0);
  const std::size_t tasks = recognizer->tasks.size();
  // A new script while tracking reloads six words, rewinds to 0 and starts a new recognition task.
  model->setScript("One two three four five six");
  main.runUntilIdle();
  EXPECT_EQ(tracker.scriptWords().size(), 6u);
  EXPECT_EQ(tracker.confirmedWordIndex().get(), 0);
  EXPECT_EQ(recognizer->tasks.size(), tasks + 1);
  // tasks - 1 indexes the last task before the edit, which has been cancelled.
  EXPECT_TRUE(recognizer->tasks[tasks - 1]->cancelled());
}

TEST_F(HandsFreeWiringTest, AudioGoesToTheCurrentRequestOnly) {
  setUp(ScrollMode::speechTracked);
  toggle();
  permissions().answerSpeech(Speech::authorized);
  main.runUntilIdle();
  // Keeps the first session's request so the test can check that audio stops reaching it once the
  // session cycles.
  auto first = recognizer->requests.back();
  input.deliverConstant(0.0f, 0.0);
  input.deliverConstant(0.0f, 0.1);
  EXPECT_EQ(first->buffers(), 2u);
  tracker.cycleRecognitionSession();
  input.deliverConstant(0.0f, 0.2);
  EXPECT_EQ(first->buffers(), 2u);
  // No buffer reached the old request after its session ended.
  EXPECT_EQ(first->lateBuffers(), 0u);
  EXPECT_EQ(recognizer->requests.back()->buffers(), 1u);

  wiring.reset();
  input.deliverConstant(0.0f, 0.3);
  // Once the wiring is gone, buffers from the input reach no request at all.
  EXPECT_EQ(recognizer->requests.back()->buffers(), 1u) << "no forwarding once the wiring is gone";
}

// The app's speech model loads when a tracked session first needs it: in the manual mode,
// whatever the presenter does, nothing loads.
TEST_F(HandsFreeWiringTest, TheSpeechModelLoadsOnlyWhenSpeechTrackingFirstStarts) {
  // A separate scheduler for loading, so the test can see whether a load was posted and run it on
  // its own.
  VirtualScheduler loading;
  int loads = 0;
  auto lazy = std::make_shared<LazySpeechRecognizer>(loading, main, true, [&] {
    // Counts how many times the factory is called and hands back the shared fake recognizer.
    ++loads;
    return recognizer;
  });
  SpeechTracker lazyTracker(lazy, *permissionsStore, main);
  model->setScrollMode(ScrollMode::manual);
  main.runUntilIdle();
  HandsFreeWiring lazyWiring({*model, selectedMicID, vad, lazyTracker, *permissionsStore, main});
  lazyWiring.setupVoiceActivity();
  lazyWiring.setupSpeechTracking();
  main.runUntilIdle();

  // Playing, editing the script, restarting and ten seconds of time in manual must not trigger a
  // load.
  model->togglePlayPause();
  model->setScript("Other words to read");
  model->restart();
  model->togglePlayPause();
  main.advance(std::chrono::seconds(10));
  setMode(ScrollMode::voiceActivated);
  model->onToggleVADListening();
  main.runUntilIdle();
  EXPECT_TRUE(vad.isListening().get());
  setMode(ScrollMode::manual);
  EXPECT_EQ(loading.pendingCount(), 0u);
  EXPECT_EQ(loads, 0) << "no load in the manual or the voice-activated mode";

  setMode(ScrollMode::speechTracked);
  EXPECT_EQ(loading.pendingCount(), 0u) << "choosing the mode starts nothing";
  model->onToggleVADListening();
  main.runUntilIdle();
  permissions().answerSpeech(Speech::authorized);
  main.runUntilIdle();
  EXPECT_TRUE(lazyTracker.isTracking().get()) << "tracking starts while the model loads";
  // The load is posted but has not run yet, while tracking is already on.
  EXPECT_EQ(loading.pendingCount(), 1u);
  // Running the load and then the main queue builds the recognizer once, and it gets one task.
  loading.runUntilIdle();
  main.runUntilIdle();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(recognizer->tasks.size(), 1u);
}

TEST_F(HandsFreeWiringTest, NothingRunsOnceTheWiringIsGone) {
  permissions().microphone = Mic::notDetermined;
  setUp(ScrollMode::voiceActivated);
  toggle();
  // A copy of the callback outlives the wiring, so the test can call it after the wiring is gone.
  auto toggleCallback = model->onToggleVADListening;
  wiring.reset();
  // The late microphone answer, the sensitivity and microphone changes, and the stale toggle must
  // all do nothing. The detector stays stopped, and its sensitivity stays at the 2.15 that set-up
  // applied.
  permissions().answerMicrophone(true);
  model->setVadSensitivity(0);
  selectedMicID.assign("other");
  main.runUntilIdle();
  toggleCallback();
  main.runUntilIdle();
  EXPECT_FALSE(vad.isListening().get());
  EXPECT_EQ(input.startCount, 0);
  EXPECT_NEAR(vad.sensitivityMultiplier(), 2.15, 1e-12);
}

}  // namespace
}  // namespace cw::test
