// The eyeline, the virtual-camera switch, keeping the session alive and the enhancement
// snapshot timer, over the fake session on virtual time.
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/foundation/Log.h"
#include "tests/capture/detail/RecordingFixture.h"

namespace cw::test {
namespace {

using RecordingSession = RecordingFixture;
using Status = RecordingModel::PermissionStatus;
using std::chrono::milliseconds;

// With access granted, startEyeline configures the session at once with the laptop's camera and
// microphone and the preset that matches the 720p quality preference. The frame rate and the
// enhancement timer follow only when the start is reported through the main queue.
TEST_F(RecordingSession, EyelineWithAccessStartsTheSessionThenRateAndSnapshotTimer) {
  useLaptop();
  prefs->setString(kRecQualityIDKey, "720p");
  auto m = make();
  grantAccess(*m);
  // Cleared after make and the access grant, so only the calls caused by the eyeline are compared.
  session.calls.clear();
  m->startEyeline();
  EXPECT_TRUE(m->isEyelineActive()());
  ASSERT_EQ(session.configurations.size(), 1u);
  EXPECT_EQ(session.configurations[0].camera, kBuiltIn);
  EXPECT_EQ(session.configurations[0].microphone, kMicA);
  EXPECT_EQ(session.configurations[0].preset, CaptureSessionPreset::size1280x720);
  EXPECT_FALSE(m->hasEnhancementTimer()) << "the start is reported through the main queue";
  main.runUntilIdle();
  // The frame rate is applied after the configuration and the start, never before them.
  EXPECT_EQ(session.calls, (std::vector<std::string>{"configureAndStart", "applyFrameRate"}));
  EXPECT_TRUE(m->hasEnhancementTimer());
}

// Only a microphone is present. The eyeline flag falls back to false, the session is never
// touched, and the log states the reason.
TEST_F(RecordingSession, EyelineWithoutACameraLogsAndDropsBack) {
  ScopedLogCapture capture;
  devices.microphones = {kMicA};
  auto m = make();
  grantAccess(*m);
  m->startEyeline();
  EXPECT_FALSE(m->isEyelineActive()());
  EXPECT_TRUE(session.calls.empty());
  EXPECT_TRUE(capture.sink().contains("No cameras available \u2014 eyeline disabled"));
}

// With only the application's own virtual camera present, the selection may name it, but the
// session gets no camera at all and keeps only the microphone.
TEST_F(RecordingSession, EyelineOnlyOnTheOwnVirtualCameraStartsWithoutOpeningIt) {
  devices.cameras = {kOwnVirtual};
  devices.microphones = {kMicA};
  auto m = make();
  grantAccess(*m);
  EXPECT_EQ(m->selectedCameraID()(), kOwnVirtual.uniqueID) << "the choice may name it";
  m->startEyeline();
  ASSERT_EQ(session.configurations.size(), 1u);
  EXPECT_EQ(session.configurations[0].camera, std::nullopt) << "the application never captures its own output";
  EXPECT_EQ(session.configurations[0].microphone, kMicA);
  EXPECT_TRUE(m->isEyelineActive()());
  main.runUntilIdle();
  EXPECT_EQ(session.count("applyFrameRate"), 0) << "nor configures it";
}

// With access unknown, the eyeline flag turns on at once and the session is left alone. The
// session starts only if both camera and microphone are granted and the eyeline is still on when
// the answer arrives.
TEST_F(RecordingSession, EyelineByAccessAnswer) {
  struct Case {
    const char* name;
    bool camera;
    bool microphone;
    bool switchedOffMeanwhile;
    bool started;
  };
  const Case cases[] = {
      {"granted", true, true, false, true},
      {"camera refused", false, false, false, false},
      {"microphone refused", true, false, false, false},
      {"switched off while asking", true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    access.reset();
    session = FakeCaptureSession{};
    useLaptop();
    auto m = make();
    m->startEyeline();
    EXPECT_TRUE(m->isEyelineActive()());
    EXPECT_TRUE(session.calls.empty());
    // The eyeline is switched off and an idle stop requested before the answer; the calls are then
    // cleared so that the later count shows only what the answer caused.
    if (c.switchedOffMeanwhile) {
      m->setIsEyelineActive(false);
      m->stopSessionIfIdle();
      session.calls.clear();
    }
    answerAccess(c.camera, c.microphone);
    EXPECT_EQ(session.count("configureAndStart"), c.started ? 1 : 0);
    // The flag follows the user's switch alone: a refusal keeps it on, and only the switch-off row
    // ends with it off.
    EXPECT_EQ(m->isEyelineActive()(), !c.switchedOffMeanwhile) << "a refusal leaves the flag on";
  }
}

// After a denied status, startEyeline still sets the flag, but it neither asks again nor starts
// the session.
TEST_F(RecordingSession, EyelineDeniedDoesNothingMore) {
  useLaptop();
  auto m = make();
  denyAccess(*m);
  m->startEyeline();
  EXPECT_TRUE(m->isEyelineActive()());
  EXPECT_EQ(access.pendingCount(), 0u) << "the status is settled once per run";
  EXPECT_TRUE(session.calls.empty());
}

// Each row arranges one possible user of the camera. After the queues drain, an idle-stop request
// stops the session only when no user remains.
TEST_F(RecordingSession, StopSessionIfIdleKeepsTheCameraWhileAnythingNeedsIt) {
  struct Case {
    const char* name;
    std::function<void(RecordingModel&, SinkStreamConnector&, FakeVirtualCameraChannel&)> arrange;
    bool stops;
  };
  const Case cases[] = {
      {"nothing needs it", [](auto&, auto&, auto&) {}, true},
      {"recording",
       [this](RecordingModel& m, auto&, auto&) {
         // Marked running first, so the start neither configures nor asks.
         session.running = true;
         m.startRecording();
       },
       false},
      {"full preview", [](RecordingModel& m, auto&, auto&) { m.setIsFullPreviewShowing(true); }, false},
      {"eyeline", [](RecordingModel& m, auto&, auto&) { m.setIsEyelineActive(true); }, false},
      {"another application reads the virtual camera",
       [](auto&, auto&, FakeVirtualCameraChannel& ch) { ch.deliver(kStreamStartedName); }, false},
      {"that application stopped again",
       [](auto&, auto&, FakeVirtualCameraChannel& ch) {
         // A stream start followed by its stop cancel out, so the session may stop.
         ch.deliver(kStreamStartedName);
         ch.deliver(kStreamStoppedName);
       },
       true},
      {"virtual camera on", [](RecordingModel& m, auto&, auto&) { m.setVirtualCameraEnabled(true); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session = FakeCaptureSession{};
    channel = FakeVirtualCameraChannel{};
    useLaptop();
    auto m = make();
    grantAccess(*m);
    // observeExternalStream with empty callbacks makes the connector follow the channel, so the
    // deliveries a row makes reach the model through setSinkStreamConnector.
    SinkStreamConnector sink(main, main, channel, vcam);
    sink.observeExternalStream([] {}, [] {});
    m->setSinkStreamConnector(&sink);
    c.arrange(*m, sink, channel);
    // Lets posted work, such as a reported start, finish before the calls are cleared and counted.
    main.runUntilIdle();
    session.calls.clear();
    m->stopSessionIfIdle();
    EXPECT_EQ(session.count("stop"), c.stops ? 1 : 0);
  }
}

// The session stops at once, but the snapshot timer is dropped by a task on the main queue, so it
// survives until that queue runs.
TEST_F(RecordingSession, StoppingDropsTheSnapshotTimerOnTheMainQueue) {
  useLaptop();
  auto m = make();
  grantAccess(*m);
  m->startEyeline();
  main.runUntilIdle();
  ASSERT_TRUE(m->hasEnhancementTimer());
  m->setIsEyelineActive(false);
  m->stopSessionIfIdle();
  EXPECT_TRUE(m->hasEnhancementTimer());
  main.runUntilIdle();
  EXPECT_FALSE(m->hasEnhancementTimer());
}

// Every assignment of false asks for an idle stop, even when the flag was already false, so the
// count rises to two.
TEST_F(RecordingSession, ClosingTheFullPreviewStopsAnIdleSession) {
  useLaptop();
  auto m = make();
  m->setIsFullPreviewShowing(true);
  EXPECT_EQ(session.count("stop"), 0);
  m->setIsFullPreviewShowing(false);
  EXPECT_EQ(session.count("stop"), 1);
  m->setIsFullPreviewShowing(false);
  EXPECT_EQ(session.count("stop"), 2) << "every assignment that leaves it false";
}

// The stored choice names the own virtual camera while a real one exists. Enabling the virtual
// camera moves both the selection and the stored preference to the external camera, configures the
// session with it, and runs one discovery pass once the main queue drains.
TEST_F(RecordingSession, VirtualCameraOnPrefersARealCameraAndConnects) {
  devices.cameras = {kOwnVirtual, kExternal};
  devices.microphones = {kMicA};
  prefs->setString(kRecCameraIDKey, kOwnVirtual.uniqueID);
  auto m = make();
  grantAccess(*m);
  SinkStreamConnector sink(main, main, channel, vcam);
  m->setSinkStreamConnector(&sink);
  m->setVirtualCameraEnabled(true);
  EXPECT_EQ(m->selectedCameraID()(), kExternal.uniqueID);
  EXPECT_EQ(prefs->stringValue(kRecCameraIDKey), kExternal.uniqueID);
  ASSERT_EQ(session.configurations.size(), 1u);
  EXPECT_EQ(session.configurations[0].camera, kExternal);
  main.runUntilIdle();
  EXPECT_EQ(vcam.discoveryPasses, 1) << "one call per toggle";
}

// With no other camera the selection stays on the own virtual camera, and the session still starts
// once.
TEST_F(RecordingSession, VirtualCameraWithOnlyItselfKeepsTheSelection) {
  devices.cameras = {kOwnVirtual};
  auto m = make();
  grantAccess(*m);
  m->setVirtualCameraEnabled(true);  // no connector: nothing to connect
  EXPECT_EQ(m->selectedCameraID()(), kOwnVirtual.uniqueID);
  EXPECT_EQ(session.count("configureAndStart"), 1);
}

// With access unknown, the switch starts nothing until both answers arrive. The discovery pass
// runs only in the row where the session started.
TEST_F(RecordingSession, VirtualCameraSwitchedOnBeforeAccessIsDecided) {
  struct Case {
    const char* name;
    bool granted;
    bool offMeanwhile;
    bool started;
  };
  const Case cases[] = {
      {"granted", true, false, true},
      {"refused: the switch stays on", false, false, false},
      {"switched off while asking", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    access.reset();
    session = FakeCaptureSession{};
    channel = FakeVirtualCameraChannel{};
    vcam = FakeSystemObject{};
    useLaptop();
    auto m = make();
    SinkStreamConnector sink(main, main, channel, vcam);
    m->setSinkStreamConnector(&sink);
    m->setVirtualCameraEnabled(true);
    EXPECT_TRUE(session.calls.empty());
    if (c.offMeanwhile) m->setVirtualCameraEnabled(false);
    // Camera and microphone get the same answer, the granted flag.
    answerAccess(c.granted, c.granted);
    EXPECT_EQ(session.count("configureAndStart"), c.started ? 1 : 0);
    main.runUntilIdle();
    EXPECT_EQ(vcam.discoveryPasses, c.started ? 1 : 0);
    // The switch follows the user alone: a refusal keeps it on, and only switching it off turns it
    // off.
    EXPECT_EQ(m->virtualCameraEnabled()(), !c.offMeanwhile);
  }
}

// After a denied status the switch is accepted, but nothing is asked and nothing starts.
TEST_F(RecordingSession, VirtualCameraDeniedStartsNothing) {
  useLaptop();
  auto m = make();
  denyAccess(*m);
  m->setVirtualCameraEnabled(true);
  EXPECT_TRUE(m->virtualCameraEnabled()());
  EXPECT_TRUE(session.calls.empty());
  EXPECT_EQ(access.pendingCount(), 0u);
}

// After the virtual camera is on and the queues drain, switching it off stops the session only
// when nothing else needs it. An expanded recording panel counts as a need here, and switching off
// never reconfigures.
TEST_F(RecordingSession, VirtualCameraOff) {
  struct Case {
    const char* name;
    std::function<void(RecordingModel&)> arrange;
    bool stops;
  };
  const Case cases[] = {
      {"idle", [](RecordingModel&) {}, true},
      {"recording panel expanded", [](RecordingModel& m) { m.setIsExpanded(true); }, false},
      {"recording", [](RecordingModel& m) { m.startRecording(); }, false},
      {"eyeline shown", [](RecordingModel& m) { m.setIsEyelineActive(true); }, false},
      {"full preview", [](RecordingModel& m) { m.setIsFullPreviewShowing(true); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session = FakeCaptureSession{};
    useLaptop();
    auto m = make();
    grantAccess(*m);
    m->setVirtualCameraEnabled(true);
    c.arrange(*m);
    main.runUntilIdle();
    session.calls.clear();
    m->setVirtualCameraEnabled(false);
    EXPECT_EQ(session.count("stop"), c.stops ? 1 : 0);
    EXPECT_EQ(session.count("configureAndStart"), 0);
  }
}

// While another application reads the stream, switching off keeps the session; after the
// stream-stopped notice, an idle stop goes ahead.
TEST_F(RecordingSession, VirtualCameraOffWhileAnotherApplicationReadsItKeepsTheSession) {
  useLaptop();
  auto m = make();
  grantAccess(*m);
  SinkStreamConnector sink(main, main, channel, vcam);
  sink.observeExternalStream([] {}, [] {});
  m->setSinkStreamConnector(&sink);
  m->setVirtualCameraEnabled(true);
  channel.deliver(kStreamStartedName);
  m->setVirtualCameraEnabled(false);
  EXPECT_EQ(session.count("stop"), 0);
  channel.deliver(kStreamStoppedName);
  m->stopSessionIfIdle();
  EXPECT_EQ(session.count("stop"), 1);
}

// With startsAtOnce false the first start is held open; the virtual camera's start in the meantime
// adds no second configuration, and finishing the first start reports it, so the timer appears.
TEST_F(RecordingSession, StartsBeforeTheFirstHasFinishedAreIgnoredByTheSession) {
  useLaptop();
  session.startsAtOnce = false;
  auto m = make();
  grantAccess(*m);
  m->startEyeline();
  m->setVirtualCameraEnabled(true);
  EXPECT_EQ(session.configurations.size(), 1u);
  session.finishStart();
  main.runUntilIdle();
  EXPECT_TRUE(m->hasEnhancementTimer());
}

// While only previews use the camera it is asked for the largest preview's size; a recording,
// the virtual camera and the full preview each ask for the full picture while on, the
// recording before the recorder takes a frame.
TEST_F(RecordingSession, TheCameraIsAskedForTheLargestPreviewUnlessSomethingNeedsTheFullPicture) {
  useLaptop();
  auto m = make();
  grantAccess(*m);
  m->startEyeline();
  main.runUntilIdle();
  // Two previews are registered; neither has reported a size yet.
  const int notch = m->addPreview();
  const int floating = m->addPreview();
  EXPECT_TRUE(session.frameSizes.empty()) << "no size known yet: the full picture, as the session starts";
  m->setPreviewSize(notch, {900, 300});
  m->setPreviewSize(floating, {500, 400});
  // The limit is the larger value on each axis: widths 900 and 500 give 900, and heights 300 and
  // 400 give 400.
  const FrameSizeLimit previews{900, 400};
  ASSERT_EQ(session.frameSizes.back(), previews);
  const std::size_t asked = session.frameSizes.size();
  m->setPreviewSize(notch, {900, 300});
  EXPECT_EQ(session.frameSizes.size(), asked) << "a repaint at the same size asks nothing";

  // The three needs for the full picture, each with a way to switch it on and off.
  struct Need {
    const char* what;
    std::function<void(bool)> set;
  };
  const Need needs[] = {
      {"full preview", [&](bool on) { m->setIsFullPreviewShowing(on); }},
      {"virtual camera", [&](bool on) { m->setVirtualCameraEnabled(on); }},
      {"recording", [&](bool on) { on ? m->startRecording() : m->stopRecording(); }},
  };
  std::optional<FrameSizeLimit> askedAtArm;
  // Records the last size asked for at the moment the recorder is armed, to show that the full
  // picture was asked for first.
  recorder.onArm = [&] { askedAtArm = session.frameSizes.back(); };
  for (const auto& need : needs) {
    SCOPED_TRACE(need.what);
    need.set(true);
    main.runUntilIdle();
    // A default FrameSizeLimit is what the session is given for the full picture.
    EXPECT_EQ(m->cameraFrameSizeLimit(), FrameSizeLimit{});
    EXPECT_EQ(session.frameSizes.back(), FrameSizeLimit{});
    m->setPreviewSize(floating, {200, 100});
    EXPECT_EQ(session.frameSizes.back(), FrameSizeLimit{}) << "a preview's size changes nothing meanwhile";
    // The floating preview is set back to its old size, so switching the need off should return to
    // the previews' limit.
    m->setPreviewSize(floating, {500, 400});
    need.set(false);
    main.runUntilIdle();
    EXPECT_EQ(session.frameSizes.back(), previews);
  }
  // Only the recording row arms the recorder, so exactly one file is armed.
  ASSERT_EQ(recorder.armed.size(), 1u);
  EXPECT_EQ(askedAtArm, FrameSizeLimit{}) << "asked before the recorder was armed";

  // Without the notch preview only 500 by 400 remains.
  m->removePreview(notch);
  EXPECT_EQ(session.frameSizes.back(), (FrameSizeLimit{500, 400})) << "a view that goes no longer counts";
  // An empty size means the preview shows no picture, and with no other preview left the smallest
  // frame is asked for.
  m->setPreviewSize(floating, {});
  EXPECT_EQ(session.frameSizes.back(), kSmallestFrameSize) << "no preview shows a picture: the least will do";
  // The fresh preview has reported nothing, which keeps the full picture until it does.
  const int fresh = m->addPreview();
  m->removePreview(floating);
  EXPECT_EQ(session.frameSizes.back(), FrameSizeLimit{}) << "a preview that has said nothing yet gets the full size";
  m->setPreviewSize(fresh, {300, 100});
  EXPECT_EQ(session.frameSizes.back(), (FrameSizeLimit{300, 100}));
}

// ---------------------------------------------------------------- enhancement snapshot

class RecordingSnapshots : public RecordingFixture {
 protected:
  // Built on the fixture's preferences, so its settings are read from and written to the same
  // store the model uses.
  CameraEnhancementModel enhancement{*prefs};

  // Starts the eyeline and drains both queues, so the first snapshot has been built and stored
  // before a test reads it.
  std::unique_ptr<RecordingModel> running() {
    useLaptop();
    auto m = make();
    m->enhancementModel = &enhancement;
    grantAccess(*m);
    m->startEyeline();
    main.runUntilIdle();
    processing.runUntilIdle();
    return m;
  }
};

// A main-queue timer every 100 ms posts the snapshot work to the processing queue. With the
// natural preset the expectations show skin smoothing 0.25 and sharpening 0.1.
TEST_F(RecordingSnapshots, TakenAtStartAndEveryTenthOfASecond) {
  enhancement.setIsEnabled(true);
  enhancement.setPreset(CameraPreset::natural);
  auto m = running();
  ASSERT_TRUE(m->enhancementSnapshot());
  EXPECT_EQ(m->enhancementSnapshot()->skinSmoothing, 0.25f);

  enhancement.setSharpening(0.9);
  // At 99 ms no tick has fired, so the 0.9 set above is not yet seen.
  main.advance(milliseconds(99));
  processing.runUntilIdle();
  EXPECT_EQ(m->enhancementSnapshot()->sharpening, 0.1f) << "not before the next tick";
  // At 100 ms the tick fires, but it only posts work; the value changes once the processing queue
  // runs.
  main.advance(milliseconds(1));
  EXPECT_EQ(m->enhancementSnapshot()->sharpening, 0.1f) << "stored only on the processing queue";
  processing.runUntilIdle();
  EXPECT_EQ(m->enhancementSnapshot()->sharpening, 0.9f);

  // Ten ticks a second.
  std::size_t before = processing.pendingCount();
  main.advance(milliseconds(1000));
  EXPECT_EQ(processing.pendingCount() - before, 10u);
}

// NaN, infinities and values beyond float range all fall back to the Snapshot's neutral defaults,
// while the finite sharpening survives.
TEST_F(RecordingSnapshots, NaNAndInfinitiesAreCleanedWhereTheSnapshotIsBuilt) {
  enhancement.setIsEnabled(true);
  enhancement.setBrightness(std::nan(""));
  enhancement.setContrast(1e300);    // infinite in single precision
  enhancement.setSaturation(-1e300);
  enhancement.setVignette(std::numeric_limits<double>::infinity());
  enhancement.setSharpening(0.5);
  auto m = running();
  ASSERT_TRUE(m->enhancementSnapshot());
  VideoProcessor::Snapshot expected;  // the neutral values
  expected.sharpening = 0.5f;
  // Skin smoothing and temperature are copied from the result, so the comparison concerns only the
  // cleaned fields and sharpening.
  expected.skinSmoothing = m->enhancementSnapshot()->skinSmoothing;
  expected.temperature = m->enhancementSnapshot()->temperature;
  EXPECT_EQ(*m->enhancementSnapshot(), expected);
}

// Each row removes one condition: enhancement off, no model attached, or no video processor; any
// one of them leaves the snapshot empty.
TEST_F(RecordingSnapshots, NoneWhenEnhancementCannotApply) {
  struct Case {
    const char* name;
    bool enabled;
    bool withModel;
    bool withProcessor;
  };
  const Case cases[] = {
      {"switched off", false, true, true},
      {"no enhancement model", true, false, true},
      {"no video processor", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    enhancement.setIsEnabled(c.enabled);
    // Read by make, so the model is built with or without a video processor.
    withVideoProcessor = c.withProcessor;
    useLaptop();
    auto m = make();
    if (c.withModel) m->enhancementModel = &enhancement;
    m->startEnhancementTimer();
    processing.runUntilIdle();
    EXPECT_EQ(m->enhancementSnapshot(), std::nullopt);
  }
}

// Stopping drops the timer, so disabling enhancement afterwards leaves the stored snapshot
// unchanged through 500 ms; the next timer start builds a fresh one, now empty because enhancement
// is off.
TEST_F(RecordingSnapshots, StoppingKeepsTheLastSnapshotUntilTheNextStart) {
  enhancement.setIsEnabled(true);
  auto m = running();
  ASSERT_TRUE(m->enhancementSnapshot());
  m->setIsEyelineActive(false);
  m->stopSessionIfIdle();
  main.runUntilIdle();
  enhancement.setIsEnabled(false);
  main.advance(milliseconds(500));
  processing.runUntilIdle();
  EXPECT_TRUE(m->enhancementSnapshot()) << "no timer, no new snapshot";
  m->startEnhancementTimer();
  processing.runUntilIdle();
  EXPECT_EQ(m->enhancementSnapshot(), std::nullopt);
}

// Restarting the timer on a running model replaces it, so one second still posts exactly ten
// tasks.
TEST_F(RecordingSnapshots, ARestartReplacesTheTimer) {
  enhancement.setIsEnabled(true);
  auto m = running();
  m->startEnhancementTimer();
  std::size_t before = processing.pendingCount();
  main.advance(milliseconds(1000));
  EXPECT_EQ(processing.pendingCount() - before, 10u) << "one timer, not two";
}

// updateEnhancementSnapshot posts work to the processing queue, and the model is destroyed at the
// closing brace; the posted task still runs afterwards, with its result dropped.
TEST_F(RecordingSnapshots, APostedSnapshotOutlivingTheModelIsDropped) {
  enhancement.setIsEnabled(true);
  {
    auto m = running();
    m->updateEnhancementSnapshot();
  }
  EXPECT_GT(processing.runUntilIdle(), 0u);
}

}  // namespace
}  // namespace cw::test
