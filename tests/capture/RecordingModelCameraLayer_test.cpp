// The recording model over the real camera layer: discovery of stepped synthetic cameras and
// fake microphones, the session controller on a stepped session queue, and the main and
// processing queues on virtual time.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/capture/CaptureSessionController.h"
#include "app/capture/RecordingModel.h"
#include "app/capture/devices/SystemCaptureDevices.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/capture/detail/JournalingCaptureSession.h"
#include "tests/fakes/FakeMicrophones.h"
#include "tests/fakes/ScratchFolder.h"

namespace cw::test {
namespace {

// The fixture puts the recording model on the real synthetic camera backend, SystemCaptureDevices
// and CaptureSessionController. The main, session and processing queues are three
// VirtualSchedulers, so each test chooses when each queue runs and can see work that is submitted
// but not yet done.
class RecordingOnCameraLayer : public ::testing::Test {
 protected:
  // There are two cameras. The first has two sizes and the range {1,60}. The second has one
  // 640x480 size and a fixed 29.97, which makes it the one that tests clamping and the tenth
  // tolerance. The journals call them synthetic-1 and synthetic-2.
  std::vector<SyntheticCameraSetup> specs{{"Desk", {{1920, 1080}, {1280, 720}}, {{1, 60}}},
                                         {"Small", {{640, 480}}, {{29.97, 29.97}}}};
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  VirtualScheduler main;
  VirtualScheduler sessionQueue;
  VirtualScheduler processing;
  FakeWallClock wall;
  FakeMicrophones mics{{{"mic-a", "Desk Microphone"}, {"mic-b", "Headset"}}};
  FakeCaptureAccess access;
  FakeMovieRecorder recorder;
  FakeSaveFolder folder;
  JournalingCaptureSession session;
  ScratchFolder scratch{"cw-rec-layer"};  // where recordings are written first
  std::unique_ptr<SyntheticCameraBackend> cameras;
  std::unique_ptr<SystemCaptureDevices> devices;
  std::unique_ptr<CaptureSessionController> controller;

  // The backend is built first because the devices and the controller take references to it, and
  // the model comes last. Access is then granted in two steps: the camera answer is followed by a
  // main-queue run, because the microphone is asked for only from the main queue, so the second
  // answer has something to answer.
  std::unique_ptr<RecordingModel> make() {
    cameras = std::make_unique<SyntheticCameraBackend>(specs, SyntheticCamera::Pacing::stepped);
    devices = std::make_unique<SystemCaptureDevices>(*cameras, mics);
    controller = std::make_unique<CaptureSessionController>(
        CaptureSessionController::Services{sessionQueue, processing, session, *cameras, mics});
    auto m = std::make_unique<RecordingModel>(RecordingModel::Services{
        *prefs, main, processing, wall, *devices, access, *controller, recorder, folder, scratch.path() / "recordings",
        std::make_unique<VideoProcessor>()});
    m->requestCaptureAccess([](bool) {});
    EXPECT_TRUE(access.answer(true));
    main.runUntilIdle();
    EXPECT_TRUE(access.answer(true));
    main.runUntilIdle();
    return m;
  }
  // The index follows the order of specs.
  std::shared_ptr<SyntheticCamera> cam(std::size_t n) { return cameras->syntheticCamera(n); }
  // Counts the "start" entries, to show a session started more than once.
  int startsInJournal() const { return int(std::count(session.journal.begin(), session.journal.end(), "start")); }
};

// At 60 fps, a second startEyeline is called before any queue runs. It must still end in a single
// start.
TEST_F(RecordingOnCameraLayer, EyelineStartsTheSessionThenTheRateAndTheSnapshotTimerOnTheMainQueue) {
  prefs->setDouble(kRecFPSKey, 60);
  auto m = make();
  m->startEyeline();
  m->startEyeline();
  // Until the session queue runs, startEyeline has only queued work, so the journal stays empty.
  EXPECT_TRUE(session.journal.empty()) << "the main thread only submits";
  sessionQueue.runUntilIdle();
  EXPECT_EQ(session.journal, (std::vector<std::string>{"begin", "preset High", "add video synthetic-1",
                                                       "add audio mic-a", "preset 1920x1080", "add video output",
                                                       "add audio output", "commit", "start"}));
  EXPECT_TRUE(cam(0)->isStreaming());
  // The frame duration is not set on the camera until the main queue has run and handed the rate
  // back to the session queue.
  EXPECT_FALSE(cam(0)->activeMinFrameDuration().isValid()) << "the rate waits for the main queue";
  const std::size_t snapshotsBefore = processing.pendingCount();

  // Running the main queue posts the first snapshot to the processing queue and the rate to the
  // session queue, which the next session run applies.
  main.runUntilIdle();
  EXPECT_GT(processing.pendingCount(), snapshotsBefore) << "the first snapshot at once";
  sessionQueue.runUntilIdle();
  EXPECT_EQ(cam(0)->activeMinFrameDuration(), (FrameDuration{1, 60}));
  EXPECT_EQ(startsInJournal(), 1) << "configured twice, started once";

  // Moving virtual time by 100 ms must fire the snapshot timer once more.
  main.advance(std::chrono::milliseconds(100));
  EXPECT_GT(processing.pendingCount(), snapshotsBefore + 1) << "and every 0.1 s";
}

TEST_F(RecordingOnCameraLayer, ADeviceChangeWhileRunningSwapsBothInputsAndTheRatesFollow) {
  prefs->setDouble(kRecFPSKey, 60);
  auto m = make();
  m->startEyeline();
  sessionQueue.runUntilIdle();
  main.runUntilIdle();
  sessionQueue.runUntilIdle();
  // The journal is cleared so that only the input swap is compared.
  session.journal.clear();

  m->setSelectedCameraID("synthetic-2");
  sessionQueue.runUntilIdle();
  // The microphone input is removed and added back with the new camera in one begin/commit, even
  // though it is the same device.
  EXPECT_EQ(session.journal, (std::vector<std::string>{"begin", "remove video synthetic-1", "add video synthetic-2",
                                                       "remove audio mic-a", "add audio mic-a", "commit"}));
  main.runUntilIdle();
  EXPECT_EQ(m->availableFPS()(), (std::vector<double>{24, 25, 30}));
  // The second camera offers up to 30, so the stored 60 is clamped and the clamped value is
  // written back to the preferences.
  EXPECT_EQ(m->targetFPS()(), 30) << "60 is more than the new camera offers";
  EXPECT_EQ(prefs->doubleValue(kRecFPSKey), 30);
  sessionQueue.runUntilIdle();
  // The new camera's only range is 29.97 to 29.97, and 30 is within a tenth of it, so 1/30 is
  // applied.
  EXPECT_EQ(cam(1)->activeMinFrameDuration(), (FrameDuration{1, 30})) << "30 within a tenth of 29.97";
}

// The stored 4K quality must still use the High preset, as shown in the session preset, and the
// camera must stream.
TEST_F(RecordingOnCameraLayer, AStored4KStaysAtHigh) {
  prefs->setString(kRecQualityIDKey, "4K");
  auto m = make();
  m->startEyeline();
  sessionQueue.runUntilIdle();
  EXPECT_EQ(session.sessionPreset(), CaptureSessionPreset::high);
  EXPECT_TRUE(cam(0)->isStreaming());
}

// specs is cleared before make, so the backend has no camera. The log capture starts after make,
// so it holds only what startEyeline logs.
TEST_F(RecordingOnCameraLayer, NoCameraAtEyelineStart) {
  specs.clear();
  auto m = make();
  ScopedLogCapture log;
  m->startEyeline();
  EXPECT_TRUE(log.sink().contains("No cameras available \u2014 eyeline disabled"));
  EXPECT_FALSE(m->isEyelineActive()());
  sessionQueue.runUntilIdle();
  EXPECT_TRUE(session.journal.empty());
}

// Once eyeline is off and no recording is running, stopSessionIfIdle must stop the controller, the
// camera stream and the microphone input after the session queue runs.
TEST_F(RecordingOnCameraLayer, StoppingWhenIdleClosesTheCamera) {
  auto m = make();
  m->startEyeline();
  sessionQueue.runUntilIdle();
  main.runUntilIdle();
  m->setIsEyelineActive(false);
  m->stopSessionIfIdle();
  sessionQueue.runUntilIdle();
  EXPECT_FALSE(controller->isRunning());
  EXPECT_FALSE(cam(0)->isStreaming());
  EXPECT_FALSE(mics.lastInput("mic-a")->isRunning());
}

}  // namespace
}  // namespace cw::test
