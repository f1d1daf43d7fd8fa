// Device discovery, the default choices, the offered frame rates and the access chain.
#include <thread>

#include "tests/capture/detail/RecordingFixture.h"

namespace cw::test {
namespace {

using RecordingDevices = RecordingFixture;
using Status = RecordingModel::PermissionStatus;

// The cases show the rules: a stored real camera that is present is kept; otherwise the first real
// camera in list order is chosen; the model's own virtual camera is used only when it is the only
// camera; and an empty list chooses "".
TEST_F(RecordingDevices, CameraChoice) {
  struct Case {
    const char* name;
    const char* stored;
    std::vector<CaptureDevice> cameras;
    const char* chosen;
  };
  const Case cases[] = {
      {"nothing stored: first real camera", "", {kOwnVirtual, kBuiltIn, kExternal}, "cam-builtin"},
      {"stored real camera stays", "cam-usb", {kBuiltIn, kExternal}, "cam-usb"},
      {"stored camera gone", "cam-gone", {kExternal, kBuiltIn}, "cam-usb"},
      {"stored own virtual camera is replaced", "cam-virtual", {kOwnVirtual, kBuiltIn}, "cam-builtin"},
      {"only the own virtual camera", "", {kOwnVirtual}, "cam-virtual"},
      {"only the own virtual camera, stored", "cam-virtual", {kOwnVirtual}, "cam-virtual"},
      {"no camera at all", "cam-usb", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets fresh preferences and device lists before make, so the model reads only this
    // case's values.
    prefs = Preferences::inMemory();
    if (*c.stored) prefs->setString(kRecCameraIDKey, c.stored);
    devices.cameras = c.cameras;
    auto m = make();
    m->refreshDevices();
    EXPECT_EQ(m->selectedCameraID()(), c.chosen);
    // Whatever is chosen is written back to the key, including a replacement and the empty ID when
    // there is no camera.
    EXPECT_EQ(prefs->stringValue(kRecCameraIDKey), std::string(c.chosen)) << "a replacement is stored";
    EXPECT_EQ(m->cameras()(), c.cameras);
    EXPECT_FALSE(m->isInitializing());
  }
}

// A stored microphone is kept even when it is not in the list. Only an empty stored value falls
// back to the first microphone, or to "" when there is none.
TEST_F(RecordingDevices, MicrophoneChoice) {
  struct Case {
    const char* stored;
    std::vector<CaptureDevice> microphones;
    const char* chosen;
  };
  const Case cases[] = {
      {"", {kMicA, kMicB}, "mic-a"},
      {"mic-b", {kMicA, kMicB}, "mic-b"},
      {"mic-gone", {kMicA}, "mic-gone"},  // kept; the session takes the first microphone
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    prefs = Preferences::inMemory();
    if (*c.stored) prefs->setString(kRecMicIDKey, c.stored);
    devices.microphones = c.microphones;
    auto m = make();
    m->refreshDevices();
    EXPECT_EQ(m->selectedMicID()(), c.chosen);
    EXPECT_EQ(prefs->stringValue(kRecMicIDKey), std::string(c.chosen));
    EXPECT_EQ(m->microphones()(), c.microphones);
  }
}

TEST_F(RecordingDevices, RealCamerasLeaveOutTheOwnVirtualCameraInAnyCase) {
  // The two extra virtual cameras differ in letter case and wording from the own virtual camera's
  // name, and both are still left out of realCameras.
  devices.cameras = {kBuiltIn, {"v1", "CueWright Camera"}, kExternal, {"v2", "My CUEWRIGHT cam"}, kOwnVirtual};
  auto m = make();
  m->refreshDevices();
  EXPECT_EQ(m->realCameras(), (std::vector<CaptureDevice>{kBuiltIn, kExternal}));
  EXPECT_EQ(m->cameras()().size(), 5u) << "the list itself keeps every camera";
}

// During refreshDevices the model reports isInitializing, and a choice made then is stored but
// must not make the running session replace its inputs.
TEST_F(RecordingDevices, ChoicesDuringARefreshAreStoredButDoNotReconfigure) {
  useLaptop();
  session.running = true;
  auto m = make();
  std::vector<bool> initializingWhenSet;
  // The sink records isInitializing at each change of the camera choice. The single true entry
  // shows one change, made inside the refresh.
  auto token = m->selectedCameraID().changes().sink([&](const std::string&) {
    initializingWhenSet.push_back(m->isInitializing());
  });
  m->refreshDevices();
  EXPECT_EQ(initializingWhenSet, std::vector<bool>{true});
  EXPECT_EQ(prefs->stringValue(kRecCameraIDKey), kBuiltIn.uniqueID);
  EXPECT_EQ(prefs->stringValue(kRecMicIDKey), kMicA.uniqueID);
  EXPECT_EQ(session.count("replaceInputs"), 0);
}

// The expected lists are ascending and drawn from 24, 25, 30, 48, 60 and 120. They depend on each
// range's maximum and not its minimum: {60,60} still offers 24, and {1,15} with {50,60} offers
// everything up to 60. A range that stops short of 24 offers nothing, and so does an empty list.
TEST_F(RecordingDevices, OfferedRates) {
  struct Case {
    const char* name;
    std::vector<FrameRateRange> ranges;
    std::vector<double> offered;
  };
  const Case cases[] = {
      {"up to 30", {{1, 30}}, {24, 25, 30}},
      {"29.97 still offers 30, not 48", {{29.97, 29.97}}, {24, 25, 30}},
      {"only the maximum counts", {{60, 60}}, {24, 25, 30, 48, 60}},
      {"two ranges", {{1, 15}, {50, 60}}, {24, 25, 30, 48, 60}},
      {"up to 120", {{1, 120}}, {24, 25, 30, 48, 60, 120}},
      {"below every candidate", {{1, 20}}, {}},
      {"23.5 reaches 24", {{1, 23.5}}, {24}},
      {"no ranges", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordingModel::offeredRates(c.ranges), c.offered) << c.name;
}

// A stored rate that is not among the offered rates becomes 30 and is written back, even when
// nothing is offered. A stored rate that is offered, or the default with no stored rate, is left
// as it is and not written.
TEST_F(RecordingDevices, TargetRateFollowsWhatTheCameraOffers) {
  struct Case {
    const char* name;
    std::optional<double> stored;
    std::vector<FrameRateRange> ranges;
    std::vector<double> available;
    double target;
    bool rewritten;
  };
  const Case cases[] = {
      {"60 on a 30 camera becomes 30", 60.0, {{1, 30}}, {24, 25, 30}, 30, true},
      {"25 offered stays", 25.0, {{1, 30}}, {24, 25, 30}, 25, false},
      {"default 30 stays", std::nullopt, {{1, 60}}, {24, 25, 30, 48, 60}, 30, false},
      {"29.97 stored is not exactly offered", 29.97, {{1, 30}}, {24, 25, 30}, 30, true},
      {"no ranges: empty list, 30", 60.0, {}, {}, 30, true},
      {"nothing reachable: empty list, 30", 30.0, {{1, 20}}, {}, 30, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = Preferences::inMemory();
    // A fresh session is used so that the count of applyFrameRate calls starts at zero in each
    // case.
    session = FakeCaptureSession{};
    if (c.stored) prefs->setDouble(kRecFPSKey, *c.stored);
    devices.cameras = {kBuiltIn};
    devices.ranges[kBuiltIn.uniqueID] = c.ranges;
    auto m = make();
    // The stored rate is removed after make has read it, so the key holds a value afterwards only
    // if refreshDevices writes one.
    prefs->remove(kRecFPSKey);
    m->refreshDevices();
    EXPECT_EQ(m->availableFPS()(), c.available);
    EXPECT_EQ(m->targetFPS()(), c.target);
    EXPECT_EQ(prefs->doubleValue(kRecFPSKey), c.rewritten ? std::optional<double>(c.target) : std::nullopt);
    // A replaced rate must reach the session exactly once. A kept rate must not reach it at all.
    EXPECT_EQ(session.count("applyFrameRate"), c.rewritten ? 1 : 0) << "a replaced rate is applied";
  }
}

// With no camera, the offered list keeps {24, 30, 60} and the stored 120 is neither clamped nor
// rewritten.
TEST_F(RecordingDevices, NoCameraLeavesTheRatesAlone) {
  prefs->setDouble(kRecFPSKey, 120);
  auto m = make();
  m->refreshDevices();
  EXPECT_EQ(m->availableFPS()(), (std::vector<double>{24, 30, 60}));
  EXPECT_EQ(m->targetFPS()(), 120);
}

// The selected camera's ranges decide the offer even though it is second in the list: {1,60} gives
// five rates, where the first camera's {1,30} would give three.
TEST_F(RecordingDevices, RatesComeFromTheSelectedCameraElseTheFirst) {
  devices.cameras = {kBuiltIn, kExternal};
  devices.ranges[kBuiltIn.uniqueID] = {{1, 30}};
  devices.ranges[kExternal.uniqueID] = {{1, 60}};
  prefs->setString(kRecCameraIDKey, kExternal.uniqueID);
  auto m = make();
  m->refreshDevices();
  EXPECT_EQ(m->availableFPS()(), (std::vector<double>{24, 25, 30, 48, 60}));
}

// ---------------------------------------------------------------- access

TEST_F(RecordingDevices, AccessChain) {
  // The camera is asked first. If it is refused, the microphone is never asked. The completion
  // runs once with the result, and devices are discovered only when both are granted.
  struct Case {
    const char* name;
    bool camera;
    bool microphone;
    Status status;
    std::vector<CaptureMediaType> asked;
    bool refreshed;
  };
  const Case cases[] = {
      {"camera refused", false, true, Status::denied, {CaptureMediaType::video}, false},
      {"microphone refused", true, false, Status::denied, {CaptureMediaType::video, CaptureMediaType::audio}, false},
      {"both granted", true, true, Status::granted, {CaptureMediaType::video, CaptureMediaType::audio}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets the access fake and the device lists, so asks and discoveries from earlier
    // cases are not counted.
    access.reset();
    devices = FakeCaptureDevices{};
    useLaptop();
    auto m = make();
    std::vector<bool> completions;
    m->requestCaptureAccess([&](bool granted) { completions.push_back(granted); });
    answerAccess(c.camera, c.microphone);
    EXPECT_EQ(m->permissionStatus()(), c.status);
    EXPECT_EQ(completions, std::vector<bool>{c.status == Status::granted});
    EXPECT_EQ(access.asked(), c.asked);
    EXPECT_EQ(devices.videoDiscoveries > 0, c.refreshed);
    EXPECT_EQ(m->cameras()().empty(), !c.refreshed);
  }
}

// An answer that comes from another thread has no effect until the main queue runs, both for
// asking the microphone and for the final status and completion.
TEST_F(RecordingDevices, AnswersFromAnotherThreadWaitForTheMainQueue) {
  useLaptop();
  auto m = make();
  bool done = false;
  m->requestCaptureAccess([&](bool granted) { done = granted; });
  std::thread([&] { access.answer(true); }).join();
  EXPECT_EQ(access.pendingCount(), 0u) << "the microphone is asked only from the main queue";
  main.runUntilIdle();
  ASSERT_EQ(access.pendingType(), CaptureMediaType::audio);
  std::thread([&] { access.answer(true); }).join();
  EXPECT_EQ(m->permissionStatus()(), Status::unknown);
  main.runUntilIdle();
  EXPECT_EQ(m->permissionStatus()(), Status::granted);
  EXPECT_TRUE(done);
}

// When the model is destroyed before the camera answer arrives, the answer must neither ask for
// the microphone nor run the completion.
TEST_F(RecordingDevices, AnAnswerAfterTheModelIsGoneDoesNothing) {
  bool called = false;
  {
    auto m = make();
    m->requestCaptureAccess([&](bool) { called = true; });
  }
  access.answer(true);
  main.runUntilIdle();
  EXPECT_EQ(access.pendingCount(), 0u);
  EXPECT_FALSE(called);
}

TEST_F(RecordingDevices, RequestPermissionAndRefreshByStatus) {
  useLaptop();
  {
    auto m = make();  // unknown: asks, then refreshes (once, from the chain)
    m->requestPermissionAndRefresh();
    EXPECT_EQ(devices.videoDiscoveries, 0);
    answerAccess(true, true);
    // After the microphone is granted, the chain refreshes once and the completion of
    // requestPermissionAndRefresh refreshes once more, which makes two discoveries.
    EXPECT_EQ(devices.videoDiscoveries, 2) << "the chain refreshes, and so does the completion";
    m->requestPermissionAndRefresh();  // granted: refreshes without asking
    EXPECT_EQ(devices.videoDiscoveries, 3);
    EXPECT_EQ(access.asked().size(), 2u);
  }
  {
    // The counter is reset so the denied case is measured from zero.
    devices.videoDiscoveries = 0;
    auto m = make();
    denyAccess(*m);
    // Once access is denied, no new request is made and no discovery happens.
    m->requestPermissionAndRefresh();  // denied: nothing
    EXPECT_EQ(access.pendingCount(), 0u);
    EXPECT_EQ(devices.videoDiscoveries, 0);
  }
}

}  // namespace
}  // namespace cw::test
