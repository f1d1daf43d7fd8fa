// Construction, preferences, setters and the pure helpers of the recording model.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "app/capture/recording/RecordingFileName.h"
#include "platform/foundation/Log.h"
#include "tests/capture/detail/RecordingFixture.h"

namespace cw::test {
namespace {

using RecordingSettings = RecordingFixture;
using Status = RecordingModel::PermissionStatus;

// Builds a model on the fixture's empty preferences and checks each property's starting value; the
// second call on each property reads its current value.
TEST_F(RecordingSettings, FirstLaunchDefaults) {
  auto m = make();
  EXPECT_EQ(m->selectedCameraID()(), "");
  EXPECT_EQ(m->selectedMicID()(), "");
  EXPECT_EQ(m->selectedQualityID()(), "1080p");
  EXPECT_EQ(m->targetFPS()(), 30);
  EXPECT_EQ(m->availableFPS()(), (std::vector<double>{24, 30, 60}));
  EXPECT_TRUE(m->cameras()().empty());
  EXPECT_TRUE(m->microphones()().empty());
  EXPECT_FALSE(m->isRecording()());
  EXPECT_FALSE(m->isExpanded()());
  EXPECT_FALSE(m->isEyelineActive()());
  EXPECT_FALSE(m->isFullPreviewShowing()());
  EXPECT_EQ(m->recordingDuration()(), 0);
  EXPECT_EQ(m->lastSavedURL()(), std::nullopt);
  EXPECT_EQ(m->lastRecordingError()(), std::nullopt);
  EXPECT_EQ(m->permissionStatus()(), Status::unknown);
  EXPECT_EQ(m->currentFrame()(), nullptr);
  EXPECT_EQ(m->frameAspectRatio()(), 16.0 / 9.0);
  EXPECT_FALSE(m->virtualCameraEnabled()());
  EXPECT_FALSE(m->isInitializing());
  EXPECT_EQ(m->enhancementModel, nullptr);
  EXPECT_EQ(m->sinkStreamConnector(), nullptr);
  EXPECT_FALSE(m->hasEnhancementTimer());
  EXPECT_FALSE(m->hasDurationTimer());
  // The save folder is taken and tested once.
  EXPECT_EQ(m->saveDirectoryURL()(), "/home/ada/Movies/cuewright");
  // The display form abbreviates a path under the home folder with a tilde, while a path outside
  // it is shown unchanged, as the unwritable-folder test shows.
  EXPECT_EQ(m->saveDirectoryDisplay()(), "~/Movies/cuewright");
  EXPECT_TRUE(m->saveDirectoryReady()());
  // The folder fake records each path it checks, so a single entry proves construction checked the
  // folder exactly once.
  EXPECT_EQ(folder.tested, std::vector<std::filesystem::path>{"/home/ada/Movies/cuewright"});
  // Construction discovers, asks and starts nothing, and writes no preference.
  EXPECT_EQ(devices.videoDiscoveries + devices.audioDiscoveries, 0);
  EXPECT_TRUE(access.asked().empty());
  EXPECT_TRUE(session.calls.empty());
  EXPECT_TRUE(prefs->keys().empty());
  // Empty queues mean construction also posted no deferred work that could fire later.
  EXPECT_EQ(main.pendingCount() + processing.pendingCount(), 0u);
}

// A model with granted access has its three view flags set, then goes out of scope. The test then
// reads which keys reached preferences, and checks that a second model restores none of the flags.
TEST_F(RecordingSettings, NothingButTheFourSelectionsIsPersisted) {
  {
    useLaptop();
    auto m = make();
    // Granting access refreshes the devices, which selects a camera and a microphone and writes
    // both IDs.
    grantAccess(*m);
    m->setIsExpanded(true);
    m->setIsEyelineActive(true);
    m->setVirtualCameraEnabled(true);
    // Draining the main queue lets writes posted there land before the model is destroyed and the
    // keys are read.
    main.runUntilIdle();
  }
  std::vector<std::string> keys = prefs->keys();
  // Sorting makes the comparison independent of the store's key order.
  std::sort(keys.begin(), keys.end());
  // 30 fps is on offer, so the rate is not rewritten.
  EXPECT_EQ(keys, (std::vector<std::string>{kRecCameraIDKey, kRecMicIDKey}));
  auto again = make();
  EXPECT_FALSE(again->isExpanded()());
  EXPECT_FALSE(again->isEyelineActive()());
  EXPECT_FALSE(again->virtualCameraEnabled()());
  // Permission is not persisted, so a fresh model is unknown again even though access was granted
  // before.
  EXPECT_EQ(again->permissionStatus()(), Status::unknown);
  EXPECT_TRUE(again->cameras()().empty());
}

// Each case seeds one stored value of some type, builds a fresh model and checks the matching
// property. IDs turn numbers and booleans into text (42 becomes "42", true becomes "1"), while an
// array gives an empty ID. Quality IDs are kept without checking them against the presets, so "8K"
// survives. The rate accepts 60.0 or 24 but falls back to 30 for a string or a boolean.
TEST_F(RecordingSettings, ReadRulesByType) {
  struct Case {
    const char* key;
    PrefValue stored;
    std::function<void(const RecordingModel&)> check;
  };
  const std::vector<Case> cases = {
      {kRecCameraIDKey, PrefValue("cam-usb"), [](auto& m) { EXPECT_EQ(m.selectedCameraID()(), "cam-usb"); }},
      {kRecCameraIDKey, PrefValue(42), [](auto& m) { EXPECT_EQ(m.selectedCameraID()(), "42"); }},
      {kRecCameraIDKey, PrefValue(true), [](auto& m) { EXPECT_EQ(m.selectedCameraID()(), "1"); }},  // as a text
      {kRecMicIDKey, PrefValue("mic-b"), [](auto& m) { EXPECT_EQ(m.selectedMicID()(), "mic-b"); }},
      {kRecMicIDKey, PrefValue(PrefValue::Array{}), [](auto& m) { EXPECT_EQ(m.selectedMicID()(), ""); }},
      {kRecQualityIDKey, PrefValue("4K"), [](auto& m) { EXPECT_EQ(m.selectedQualityID()(), "4K"); }},
      {kRecQualityIDKey, PrefValue("8K"), [](auto& m) { EXPECT_EQ(m.selectedQualityID()(), "8K"); }},
      {kRecFPSKey, PrefValue(60.0), [](auto& m) { EXPECT_EQ(m.targetFPS()(), 60); }},
      {kRecFPSKey, PrefValue(24), [](auto& m) { EXPECT_EQ(m.targetFPS()(), 24); }},
      {kRecFPSKey, PrefValue("60"), [](auto& m) { EXPECT_EQ(m.targetFPS()(), 30); }},
      {kRecFPSKey, PrefValue(true), [](auto& m) { EXPECT_EQ(m.targetFPS()(), 30); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A fresh store for each case keeps one case's value from leaking into the next.
    prefs = Preferences::inMemory();
    prefs->set(c.key, c.stored);
    auto m = make();
    c.check(*m);
    EXPECT_TRUE(session.calls.empty()) << "no side effect at construction";
    // Reading never rewrites the stored value. A missing key would be compared as PrefValue(0),
    // which no case stores, so that would fail.
    EXPECT_EQ(prefs->object(c.key) ? *prefs->object(c.key) : PrefValue(0), c.stored) << "left as stored";
  }
}

// An unwritable folder at launch leaves the folder not ready and logs an error in the Recording
// category that names the path.
TEST_F(RecordingSettings, UnwritableFolderAtLaunchIsLogged) {
  ScopedLogCapture capture;
  folder.writable = false;
  folder.initial = "/media/usb/clips";
  auto m = make();
  EXPECT_FALSE(m->saveDirectoryReady()());
  EXPECT_EQ(m->saveDirectoryDisplay()(), "/media/usb/clips");
  // ASSERT is used because records.back() below needs at least one record.
  ASSERT_TRUE(capture.sink().contains("Save directory not ready: /media/usb/clips"));
  auto records = capture.sink().records();
  EXPECT_EQ(records.back().level, LogLevel::error);
  EXPECT_EQ(records.back().category, "Recording");
}

// all() hands back one static list ordered from the highest resolution down, and the address check
// shows that repeated calls return the same object.
TEST_F(RecordingSettings, QualityPresetsInOrder) {
  const auto& all = RecordingModel::QualityPreset::all();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], (RecordingModel::QualityPreset{"4K", "4K (3840\u00d72160)", CaptureSessionPreset::size3840x2160}));
  EXPECT_EQ(all[1],
            (RecordingModel::QualityPreset{"1080p", "1080p (1920\u00d71080)", CaptureSessionPreset::size1920x1080}));
  EXPECT_EQ(all[2],
            (RecordingModel::QualityPreset{"720p", "720p (1280\u00d7720)", CaptureSessionPreset::size1280x720}));
  EXPECT_EQ(all[3], (RecordingModel::QualityPreset{"480p", "480p (640\u00d7480)", CaptureSessionPreset::size640x480}));
  EXPECT_EQ(&all, &RecordingModel::QualityPreset::all()) << "built once";
}

// presetFor matches IDs exactly and case-sensitively. Lowercase "4k", unknown "8K" and the empty
// string all fall back to 1920x1080.
TEST_F(RecordingSettings, PresetLookupFallsBackTo1080p) {
  const std::pair<std::string, CaptureSessionPreset> cases[] = {
      {"4K", CaptureSessionPreset::size3840x2160},  {"1080p", CaptureSessionPreset::size1920x1080},
      {"720p", CaptureSessionPreset::size1280x720}, {"480p", CaptureSessionPreset::size640x480},
      {"8K", CaptureSessionPreset::size1920x1080},  {"", CaptureSessionPreset::size1920x1080},
      {"4k", CaptureSessionPreset::size1920x1080},
  };
  for (const auto& [id, preset] : cases) EXPECT_EQ(RecordingModel::QualityPreset::presetFor(id), preset) << id;
}

// ---------------------------------------------------------------- setters

TEST_F(RecordingSettings, DeviceSelectionIsStoredAndAppliedOnEveryAssignment) {
  useLaptop();
  devices.cameras = {kBuiltIn, kExternal};
  devices.microphones = {kMicA, kMicB};
  auto m = make();
  grantAccess(*m);  // refreshes: the built-in camera and the first microphone
  // Clearing the call log leaves only what the setters below cause.
  session.calls.clear();

  // Stopped: stored, the rate list follows the camera, no input changes.
  devices.ranges[kExternal.uniqueID] = {{1, 60}};
  m->setSelectedCameraID(kExternal.uniqueID);
  EXPECT_EQ(prefs->stringValue(kRecCameraIDKey), kExternal.uniqueID);
  EXPECT_EQ(m->availableFPS()(), (std::vector<double>{24, 25, 30, 48, 60}));
  EXPECT_TRUE(session.replacements.empty()) << "the stopped session decides on its queue";

  // Running: the same value again still stores and swaps both inputs.
  session.running = true;
  // Removing the key first proves that repeating the same ID writes it again rather than skipping
  // an unchanged value.
  prefs->remove(kRecCameraIDKey);
  m->setSelectedCameraID(kExternal.uniqueID);
  EXPECT_EQ(prefs->stringValue(kRecCameraIDKey), kExternal.uniqueID);
  // Each replacement records a camera and microphone pair. The microphone here is the first one,
  // picked at refresh.
  ASSERT_EQ(session.replacements.size(), 1u);
  EXPECT_EQ(session.replacements[0].first, kExternal);
  EXPECT_EQ(session.replacements[0].second, kMicA);

  m->setSelectedMicID(kMicB.uniqueID);
  EXPECT_EQ(prefs->stringValue(kRecMicIDKey), kMicB.uniqueID);
  ASSERT_EQ(session.replacements.size(), 2u);
  // A microphone change also replaces the camera input, so every replacement swaps both inputs.
  EXPECT_EQ(session.replacements[1].first, kExternal) << "the camera input is replaced too";
  EXPECT_EQ(session.replacements[1].second, kMicB);
}

// A stored microphone ID with no matching device stays the selection. A running session's input
// swap uses the first microphone instead.
TEST_F(RecordingSettings, AnAbsentMicrophoneFallsBackToTheFirstInTheSession) {
  useLaptop();
  prefs->setString(kRecMicIDKey, "mic-gone");
  auto m = make();
  grantAccess(*m);
  EXPECT_EQ(m->selectedMicID()(), "mic-gone");
  session.running = true;
  m->setSelectedCameraID(kBuiltIn.uniqueID);
  ASSERT_EQ(session.replacements.size(), 1u);
  EXPECT_EQ(session.replacements[0].second, kMicA);
}

TEST_F(RecordingSettings, QualityIsStoredAndItsPresetApplied) {
  useLaptop();
  auto m = make();
  grantAccess(*m);
  devices.ranges[kBuiltIn.uniqueID] = {{1, 60}};  // the new preset's format
  // The preset is applied to the session at once, but the rate list keeps its old 24, 25 and 30
  // until the main queue runs.
  m->setSelectedQualityID("720p");
  EXPECT_EQ(prefs->stringValue(kRecQualityIDKey), "720p");
  EXPECT_EQ(session.presets, std::vector<CaptureSessionPreset>{CaptureSessionPreset::size1280x720});
  EXPECT_EQ(m->availableFPS()(), (std::vector<double>{24, 25, 30})) << "recomputed only on the main queue";
  main.runUntilIdle();
  EXPECT_EQ(m->availableFPS()(), (std::vector<double>{24, 25, 30, 48, 60}));

  // A refused preset changes nothing and recomputes nothing.
  session.acceptsPresets = false;
  devices.ranges[kBuiltIn.uniqueID] = {{1, 30}};
  m->setSelectedQualityID("unknown");
  main.runUntilIdle();
  EXPECT_EQ(session.presets.back(), CaptureSessionPreset::size1920x1080);
  EXPECT_EQ(m->availableFPS()(), (std::vector<double>{24, 25, 30, 48, 60}));
}

// The rate is stored for every value here except possibly NaN. It is applied to the selected
// camera only when a camera exists and the rate is positive, so zero and -5 are stored but not
// applied.
TEST_F(RecordingSettings, TargetRateIsStoredAndAppliedToTheSelectedCamera) {
  struct Case {
    const char* name;
    bool withCamera;
    double fps;
    bool applied;
  };
  const Case cases[] = {
      {"camera, 24", true, 24, true},
      {"no camera", false, 24, false},
      {"zero", true, 0, false},
      {"negative", true, -5, false},
      {"NaN", true, std::nan(""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = Preferences::inMemory();
    // Resetting the session and devices gives each case a clean start; only useLaptop provides a
    // camera.
    session = FakeCaptureSession{};
    devices = FakeCaptureDevices{};
    if (c.withCamera) useLaptop();
    auto m = make();
    m->refreshDevices();
    // Clearing the rate log drops anything refreshDevices applied, so only the setter's call is
    // counted.
    session.frameRates.clear();
    m->setTargetFPS(c.fps);
    // NaN may or may not be stored; every other value must be.
    EXPECT_TRUE(prefs->contains(kRecFPSKey) || std::isnan(c.fps));
    ASSERT_EQ(session.frameRates.size(), c.applied ? 1u : 0u);
    if (c.applied) {
      EXPECT_EQ(session.frameRates[0].first, kBuiltIn);
      EXPECT_EQ(session.frameRates[0].second, c.fps);
    }
  }
}

TEST_F(RecordingSettings, PlainFieldsOnlyPublish) {
  auto m = make();
  // The recorders capture values published after they subscribe, so the initial false and 16:9 are
  // absent.
  Recorder<bool> expanded(m->isExpanded());
  Recorder<double> ratio(m->frameAspectRatio());
  m->setIsExpanded(true);
  m->setIsExpanded(true);
  m->setFrameAspectRatio(4.0 / 3.0);
  // A 2x1 buffer is enough because the frame is checked by identity.
  CameraImageRef frame = PixelBuffer::make(2, 1);
  m->setCurrentFrame(frame);
  // Setting true twice publishes twice: plain setters do not drop repeated values.
  EXPECT_EQ(expanded.values, (std::vector<bool>{true, true}));
  EXPECT_EQ(ratio.values, std::vector<double>{4.0 / 3.0});
  EXPECT_EQ(m->currentFrame()(), frame);
  EXPECT_TRUE(session.calls.empty());
  EXPECT_TRUE(prefs->keys().empty());
}

// ---------------------------------------------------------------- pure helpers

TEST(RecordingHelpers, FormattedDuration) {
  // The duration is truncated to whole seconds (9.9 gives 00:09) and shown as minutes and seconds,
  // with minutes going past 59 (6000 gives 100:00). Negative values and NaN give 00:00.
  const std::pair<double, const char*> cases[] = {
      {0, "00:00"},      {9.9, "00:09"},       {59.999, "00:59"}, {60, "01:00"},
      {3599, "59:59"},   {75 * 60, "75:00"},   {6000, "100:00"},  {-3, "00:00"},
      {std::nan(""), "00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(RecordingModel::formatDuration(seconds), text) << seconds;
  // Far beyond any recording: defined, and still minutes and seconds.
  std::string huge = RecordingModel::formatDuration(std::numeric_limits<double>::infinity());
  EXPECT_NE(huge.find(':'), std::string::npos);
}

// The file name uses local time from TZ: UTC gives 14-05-09 and CET-1, one hour east, gives
// 15-05-09. tzset follows each change so the C library rereads TZ.
TEST(RecordingHelpers, FileNameInLocalTime) {
  const char* previous = std::getenv("TZ");
  std::string saved = previous ? previous : "";
  setenv("TZ", "UTC", 1);
  tzset();
  WallTime t = WallTime(std::chrono::seconds(1741356309));  // 2025-03-07 14:05:09 UTC
  EXPECT_EQ(recordingFileName(t), "cuewright_2025-03-07_14-05-09.mov");
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(recordingFileName(t), "cuewright_2025-03-07_15-05-09.mov");
  // Restores the caller's TZ, or unsets it if it was absent, so other tests keep their time zone.
  if (previous)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace cw::test
