// A recording model over in-memory preferences, the capture fakes and two virtual queues
// (main and processing), with a few named devices.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/capture/detail/FakeSystemObject.h"
#include "tests/fakes/Recorder.h"
#include "tests/fakes/ScratchFolder.h"

namespace cw::test {

inline const CaptureDevice kBuiltIn{"cam-builtin", "Integrated Camera"};
inline const CaptureDevice kExternal{"cam-usb", "USB Webcam"};
inline const CaptureDevice kOwnVirtual{"cam-virtual", "cuewright Camera"};
inline const CaptureDevice kMicA{"mic-a", "Built-in Microphone"};
inline const CaptureDevice kMicB{"mic-b", "USB Microphone"};

class RecordingFixture : public ::testing::Test {
 protected:
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  VirtualScheduler main;
  VirtualScheduler processing;
  FakeWallClock wall;
  FakeCaptureDevices devices;
  FakeCaptureAccess access;
  FakeCaptureSession session;
  FakeMovieRecorder recorder;
  FakeSaveFolder folder;
  FakeVirtualCameraChannel channel;
  FakeSystemObject vcam;  // the connectors here run their connection work on `main`
  bool withVideoProcessor = true;
  ScratchFolder cache{"cw-rec-cache"};
  // Where recordings are written first; the model makes it at each start.
  std::filesystem::path temporaryFolder = cache.path() / "cuewright" / "recordings";

  std::unique_ptr<RecordingModel> make() {
    return std::make_unique<RecordingModel>(RecordingModel::Services{
        *prefs, main, processing, wall, devices, access, session, recorder, folder, temporaryFolder,
        withVideoProcessor ? std::make_unique<VideoProcessor>() : nullptr});
  }

  // One built-in camera (30 fps at most) and one microphone.
  void useLaptop() {
    devices.cameras = {kBuiltIn};
    devices.microphones = {kMicA};
    devices.ranges[kBuiltIn.uniqueID] = {{1, 30}};
  }
  // Answers the camera, then the microphone question, letting main run in between.
  void answerAccess(bool camera, bool microphone) {
    ASSERT_TRUE(access.answer(camera));
    main.runUntilIdle();
    if (camera) {
      ASSERT_TRUE(access.answer(microphone));
      main.runUntilIdle();
    }
  }
  void grantAccess(RecordingModel& m) {
    m.requestCaptureAccess([](bool) {});
    answerAccess(true, true);
    ASSERT_EQ(m.permissionStatus()(), RecordingModel::PermissionStatus::granted);
  }
  void denyAccess(RecordingModel& m) {
    m.requestCaptureAccess([](bool) {});
    answerAccess(false, false);
    ASSERT_EQ(m.permissionStatus()(), RecordingModel::PermissionStatus::denied);
  }
};


}  // namespace cw::test
