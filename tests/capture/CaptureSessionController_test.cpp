// The capture session controller over the real session, stepped synthetic cameras, fake
// microphones and two virtual queues (session and processing): the configuration and its order,
// one start, swaps, presets, frame rates with their log line, samples to the sink, stop.
#include "app/capture/CaptureSessionController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "tests/capture/detail/JournalingCaptureSession.h"
#include "tests/fakes/FakeMicrophones.h"

namespace cw::test {
namespace {

using P = CaptureSessionPreset;

// Keeps every frame and audio buffer the controller hands over, in arrival order, so a test can
// count and inspect them after the processing queue runs. A test drops its own pointer to it to
// check that a sink that has gone breaks nothing.
class CollectingSink final : public CaptureSampleSink {
 public:
  std::vector<PixelBufferRef> frames;
  std::vector<AudioSampleBufferRef> buffers;
  void didOutputVideoFrame(PixelBufferRef f) override { frames.push_back(std::move(f)); }
  void didOutputAudioBuffer(AudioSampleBufferRef b) override { buffers.push_back(std::move(b)); }
};

// Each constant matches one synthetic camera or fake microphone by id. kOwnCam carries the name of
// the third camera, which the controller must not open.
const CaptureDevice kDeskCam{"synthetic-1", "Desk", CaptureDeviceKind::externalCamera};
const CaptureDevice kSmallCam{"synthetic-2", "Small", CaptureDeviceKind::externalCamera};
const CaptureDevice kOwnCam{"synthetic-3", "cuewright Camera", CaptureDeviceKind::externalCamera};
const CaptureDevice kDeskMic{"mic-a", "Desk Microphone", CaptureDeviceKind::microphone};
const CaptureDevice kHeadset{"mic-b", "Headset", CaptureDeviceKind::microphone};

class CaptureSessionControllerTest : public ::testing::Test {
 protected:
  // Camera index 0 offers 1920x1080 and 1280x720, index 1 only 640x480 (the 29.97 camera in the
  // frame-rate cases), and index 2 is the own camera. Stepped pacing means a frame appears only
  // when a test calls step().
  SyntheticCameraBackend cameras{{{"Desk", {{1920, 1080}, {1280, 720}}, {{1, 30}}},
                                  {"Small", {{640, 480}}, {{29.97, 29.97}}},
                                  {"cuewright Camera", {{1280, 720}}, {{30, 30}}}},
                                 SyntheticCamera::Pacing::stepped};
  // The ids match kDeskMic and kHeadset. lastInput(id) later gives the input the controller opened
  // for that id, so a test can check whether it runs.
  FakeMicrophones mics{{{"mic-a", "Desk Microphone"}, {"mic-b", "Headset"}}};
  // Configuration runs only when sessionQueue is drained and sample delivery only when processing
  // is drained, so each test decides exactly when either happens.
  VirtualScheduler sessionQueue;
  VirtualScheduler processing;
  JournalingCaptureSession session;
  // The controller borrows both queues, the journaling session and both device sources. Those
  // members are declared above it, so they are built before it and destroyed after it.
  CaptureSessionController controller{{sessionQueue, processing, session, cameras, mics}};
  // Counts calls of the completion given to configureAndStart, to show that a start is reported
  // once.
  int starts = 0;

  // Discovery runs first so both sources know their devices before the controller looks them up.
  // The returned lists are not needed.
  void SetUp() override {
    (void)cameras.discoverCameras();
    (void)mics.discoverMicrophones();
  }
  std::shared_ptr<SyntheticCamera> cam(std::size_t n) { return cameras.syntheticCamera(n); }
  void start(std::optional<CaptureDevice> camera, std::optional<CaptureDevice> mic, P preset) {
    controller.configureAndStart({std::move(camera), std::move(mic), preset}, [this] { ++starts; });
  }
  // After this returns, the session runs and the journal is empty, so a test's expected journal
  // holds only the steps that follow.
  void startAndSettle(std::optional<CaptureDevice> camera, std::optional<CaptureDevice> mic, P preset) {
    start(std::move(camera), std::move(mic), preset);
    sessionQueue.runUntilIdle();
    ASSERT_TRUE(controller.isRunning());
    session.journal.clear();
  }
};

// Both requests arrive before the queue runs, and they yield a single configuration and a single
// completion. The journal shows that order: preset High, then the inputs, then the asked preset,
// then the outputs, commit and start.
TEST_F(CaptureSessionControllerTest, ConfiguringTwiceStartsOnceInTheOrderOfAFreshConfiguration) {
  start(kDeskCam, kDeskMic, P::size1280x720);
  start(kDeskCam, kDeskMic, P::size1280x720);
  EXPECT_TRUE(session.journal.empty()) << "everything happens on the session queue";
  EXPECT_FALSE(controller.isRunning());
  sessionQueue.runUntilIdle();
  EXPECT_EQ(session.journal, (std::vector<std::string>{"begin", "preset High", "add video synthetic-1",
                                                       "add audio mic-a", "preset 1280x720", "add video output",
                                                       "add audio output", "commit", "start"}));
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(controller.isRunning());
  EXPECT_TRUE(cam(0)->isStreaming());
  EXPECT_EQ(cam(0)->activeFormat()->width, 1280);
  EXPECT_TRUE(mics.lastInput("mic-a")->isRunning());

  // Stopped and configured again: the old inputs and outputs go first.
  controller.stop();
  // The camera and microphone close only once the queue runs the stop. The next configuration
  // removes the old inputs and outputs inside the same begin/commit, before the new ones are
  // added.
  sessionQueue.runUntilIdle();
  EXPECT_FALSE(cam(0)->isStreaming()) << "stopping closes the camera";
  EXPECT_FALSE(mics.lastInput("mic-a")->isRunning());
  session.journal.clear();
  start(kSmallCam, kHeadset, P::size640x480);
  sessionQueue.runUntilIdle();
  EXPECT_EQ(session.journal,
            (std::vector<std::string>{"begin", "remove video synthetic-1", "remove audio mic-a", "remove video output",
                                      "remove audio output", "preset High", "add video synthetic-2", "add audio mic-b",
                                      "preset 640x480", "add video output", "add audio output", "commit", "start"}));
  EXPECT_EQ(starts, 2);
}

// A configureAndStart while running is dropped: no journal entry, and its completion never runs,
// so starts stays at 1.
TEST_F(CaptureSessionControllerTest, ARunningSessionIsNotReconfigured) {
  startAndSettle(kDeskCam, kDeskMic, P::size1920x1080);
  start(kSmallCam, kHeadset, P::size640x480);
  sessionQueue.runUntilIdle();
  EXPECT_TRUE(session.journal.empty());
  EXPECT_EQ(starts, 1);
}

// The desk camera's largest size is 1920x1080. The 3840x2160 preset is never set, the session
// keeps High, and the camera takes its 1920-wide format.
TEST_F(CaptureSessionControllerTest, AStored4KOnACameraWithout4KStaysAtHigh) {
  start(kDeskCam, kDeskMic, P::size3840x2160);
  sessionQueue.runUntilIdle();
  EXPECT_EQ(session.sessionPreset(), P::high);
  EXPECT_EQ(std::count(session.journal.begin(), session.journal.end(), "preset 3840x2160"), 0);
  EXPECT_EQ(cam(0)->activeFormat()->width, 1920) << "High: the largest size at 30 fps or more";

  // A refused change later is not applied either, and says nothing.
  bool applied = false;
  // The desk camera has no 640x480 format, so this change is refused and its completion never
  // runs. The 1280x720 change is applied, and the camera's format follows it.
  controller.setPreset(P::size640x480, [&] { applied = true; });
  sessionQueue.runUntilIdle();
  EXPECT_FALSE(applied);
  controller.setPreset(P::size1280x720, [&] { applied = true; });
  sessionQueue.runUntilIdle();
  EXPECT_TRUE(applied);
  EXPECT_EQ(session.sessionPreset(), P::size1280x720);
  EXPECT_EQ(cam(0)->activeFormat()->width, 1280);
}

// Both inputs are swapped inside one begin/commit, each removed and then added in its place. This
// holds even when the microphone is unchanged: mic-a is removed and added again yet keeps running.
TEST_F(CaptureSessionControllerTest, ADeviceChangeWhileRunningSwapsBothInputsInOneTransaction) {
  startAndSettle(kDeskCam, kDeskMic, P::high);
  int replaced = 0;
  controller.replaceInputs(kSmallCam, kDeskMic, [&] { ++replaced; });
  sessionQueue.runUntilIdle();
  EXPECT_EQ(session.journal,
            (std::vector<std::string>{"begin", "remove video synthetic-1", "add video synthetic-2",
                                      "remove audio mic-a", "add audio mic-a", "commit"}));
  EXPECT_EQ(replaced, 1);
  EXPECT_FALSE(cam(0)->isStreaming());
  EXPECT_TRUE(cam(1)->isStreaming());
  EXPECT_TRUE(mics.lastInput("mic-a")->isRunning()) << "the same microphone keeps sounding";
}

// The replacement is queued behind the start and runs on the same drain. The start completes
// first, then the inputs swap to the small camera and the headset.
TEST_F(CaptureSessionControllerTest, AChangeAskedForWhileStartingIsDecidedAfterTheStart) {
  start(kDeskCam, kDeskMic, P::high);
  int replaced = 0;
  controller.replaceInputs(kSmallCam, kHeadset, [&] { ++replaced; });
  sessionQueue.runUntilIdle();
  EXPECT_EQ(replaced, 1);
  EXPECT_TRUE(cam(1)->isStreaming());
  EXPECT_FALSE(cam(0)->isStreaming());

  // While stopped nothing changes and nothing is reported.
  controller.stop();
  sessionQueue.runUntilIdle();
  session.journal.clear();
  // A replacement asked for after the stop leaves the journal untouched, and its completion is not
  // called, so replaced stays at 1.
  controller.replaceInputs(kDeskCam, kDeskMic, [&] { ++replaced; });
  sessionQueue.runUntilIdle();
  EXPECT_TRUE(session.journal.empty());
  EXPECT_EQ(replaced, 1);
}

// The session still starts, without a video input. Later requests leave camera 2 alone too:
// neither a replacement carrying a different name for the same id nor a frame-rate change opens
// it. Its minimum frame duration stays invalid, meaning it was never set.
TEST_F(CaptureSessionControllerTest, TheOwnVirtualCameraIsNeverOpened) {
  start(kOwnCam, kDeskMic, P::high);
  sessionQueue.runUntilIdle();
  EXPECT_TRUE(controller.isRunning()) << "the session runs without a camera";
  EXPECT_FALSE(cam(2)->isStreaming());
  EXPECT_EQ(std::count(session.journal.begin(), session.journal.end(), "add video synthetic-3"), 0);
  // Nor under another name the model was given.
  controller.replaceInputs(CaptureDevice{"synthetic-3", "Renamed", CaptureDeviceKind::externalCamera}, kDeskMic,
                           nullptr);
  sessionQueue.runUntilIdle();
  EXPECT_FALSE(cam(2)->isStreaming());
  controller.applyFrameRate(kOwnCam, 30);
  sessionQueue.runUntilIdle();
  EXPECT_FALSE(cam(2)->activeMinFrameDuration().isValid());
}

// Table-driven: each case applies one rate to one camera, with optional lock or duration faults.
// It then checks the resulting min and max frame durations and the single error record, if any.
TEST_F(CaptureSessionControllerTest, FrameRates) {
  using Fault = SyntheticCamera::DurationFault;
  // index is the camera's position in the backend. An invalid applied duration means the durations
  // must stay as they were, and an empty logged text means no log record.
  struct Case {
    const char* name;
    CaptureDevice camera;
    std::size_t index;
    double rate;
    bool lockFails;
    Fault fault;
    FrameDuration applied;  // invalid: unchanged
    const char* logged;     // empty: nothing
  };
  // The expected messages print the rate with six decimals, followed by the fault's reason or a
  // fixed fallback text.
  const std::string reason = SyntheticCamera::kDurationFaultReason;
  const std::string withReason = "Frame rate 30.000000 rejected by device: " + reason;
  // The expected durations show the rate becoming 1/N s, with N its whole part: 24 gives {1, 24},
  // and 29.97 gives {1, 29}. 60 fits no range of the desk camera, so nothing changes. A failed
  // lock changes nothing and logs nothing.
  const Case cases[] = {
      {"in range", kDeskCam, 0, 24, false, Fault::none, {1, 24}, ""},
      {"30 on a 29.97 camera is 1/30 s", kSmallCam, 1, 30, false, Fault::none, {1, 30}, ""},
      {"29.97 is 1/29 s", kSmallCam, 1, 29.97, false, Fault::none, {1, 29}, ""},
      {"no range takes it", kDeskCam, 0, 60, false, Fault::none, {}, ""},
      {"cannot be locked", kDeskCam, 0, 30, true, Fault::none, {}, ""},
      {"refused with a reason", kDeskCam, 0, 30, false, Fault::throwWithReason, {}, withReason.c_str()},
      {"refused without a reason", kDeskCam, 0, 30, false, Fault::throwWithoutReason, {},
       "Frame rate 30.000000 rejected by device: Unknown Objective-C exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto camera = cam(c.index);
    camera->setLockFails(c.lockFails);
    camera->setDurationFault(c.fault);
    // Cases that expect no change compare against this value.
    const FrameDuration before = camera->activeMinFrameDuration();
    // Only the records made during this one case are captured.
    ScopedLogCapture log;
    controller.applyFrameRate(c.camera, c.rate);
    // applyFrameRate only queues work; the camera sees nothing yet.
    EXPECT_EQ(camera->activeMinFrameDuration(), before) << "nothing before the session queue runs";
    sessionQueue.runUntilIdle();
    EXPECT_EQ(camera->activeMinFrameDuration(), c.applied.isValid() ? c.applied : before);
    EXPECT_EQ(camera->activeMaxFrameDuration(), c.applied.isValid() ? c.applied : before);
    // This holds on every path, including the failed lock and a thrown duration fault.
    EXPECT_FALSE(camera->isLockedForConfiguration()) << "always unlocked again";
    // An empty expected text means no record at all. Otherwise exactly one error record in the
    // app's Recording category is expected.
    if (*c.logged) {
      const auto records = log.sink().records();
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].message, c.logged);
      EXPECT_EQ(records[0].subsystem, kAppLogSubsystem);
      EXPECT_EQ(records[0].category, "Recording");
      EXPECT_EQ(records[0].level, LogLevel::error);
    } else {
      EXPECT_TRUE(log.sink().records().empty());
    }
    // The same camera objects serve every case. Faults are cleared and the format's own rate
    // restored so one case cannot leak into the next.
    camera->setLockFails(false);
    camera->setDurationFault(Fault::none);
    // Back to the format's own rate for the next case.
    camera->setActiveFormat(camera->activeFormatIndex());
  }
}

// Setting the minimum and the maximum duration counts as one change, so the stream restarts once.
// Asking for the same rate again restarts nothing.
TEST_F(CaptureSessionControllerTest, ANewFrameRateReopensAStreamingCameraOnce) {
  startAndSettle(kDeskCam, kDeskMic, P::size1280x720);
  auto camera = cam(0);
  ASSERT_TRUE(camera->isStreaming());
  const int opened = camera->streamStarts();
  controller.applyFrameRate(kDeskCam, 24);
  sessionQueue.runUntilIdle();
  EXPECT_EQ(camera->streamStarts(), opened + 1) << "the minimum and the maximum duration are one change";
  EXPECT_DOUBLE_EQ(camera->currentFrameRate(), 24);
  controller.applyFrameRate(kDeskCam, 24);
  sessionQueue.runUntilIdle();
  EXPECT_EQ(camera->streamStarts(), opened + 1) << "the same rate again reopens nothing";
}

// A stepped frame and a delivered microphone buffer wait on the processing queue. Once it runs,
// the frame has the 1280x720 preset's size, and the buffer has AudioInput::kFramesPerBuffer
// frames.
TEST_F(CaptureSessionControllerTest, SamplesReachTheSinkOnTheProcessingQueue) {
  auto sink = std::make_shared<CollectingSink>();
  controller.setSampleSink(sink);
  startAndSettle(kDeskCam, kDeskMic, P::size1280x720);
  ASSERT_TRUE(cam(0)->step());
  mics.lastInput("mic-a")->deliverConstant(0.25f, 0);
  EXPECT_TRUE(sink->frames.empty()) << "not before the processing queue runs";
  processing.runUntilIdle();
  ASSERT_EQ(sink->frames.size(), 1u);
  EXPECT_EQ(sink->frames[0]->width(), 1280);
  EXPECT_EQ(sink->frames[0]->height(), 720);
  ASSERT_EQ(sink->buffers.size(), 1u);
  EXPECT_EQ(sink->buffers[0]->frameCount, AudioInput::kFramesPerBuffer);

  // A sink that has gone gets nothing, and nothing breaks.
  sink.reset();
  // With the test's pointer dropped, a new frame must be delivered to no one without failing.
  ASSERT_TRUE(cam(0)->step());
  processing.runUntilIdle();
}

// Uses its own queue and session, so the fixture's controller cannot touch them. The controller is
// destroyed before the queue runs, and its queued configuration and rate change then do nothing:
// no journal entry, no completion and no duration set.
TEST_F(CaptureSessionControllerTest, WorkQueuedAfterTheControllerIsGoneDoesNothing) {
  VirtualScheduler queue;
  JournalingCaptureSession other;
  {
    CaptureSessionController gone({queue, processing, other, cameras, mics});
    gone.configureAndStart({kDeskCam, kDeskMic, P::high}, [this] { ++starts; });
    gone.applyFrameRate(kDeskCam, 24);
  }
  queue.runUntilIdle();
  EXPECT_TRUE(other.journal.empty());
  EXPECT_EQ(starts, 0);
  EXPECT_FALSE(cam(0)->activeMinFrameDuration().isValid());
}

}  // namespace
}  // namespace cw::test
