// What the recording panel's controls do, over a real recording model (capture fakes behind
// it), a real teleprompter model and enhancement model, on virtual time.
#include "app/capture/panel/RecordingPanelActions.h"

#include <memory>
#include <string>
#include <vector>

#include "app/capture/panel/RecordingPanelLook.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/settings/NavItem.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/capture/detail/RecordingFixture.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {

using Status = RecordingModel::PermissionStatus;

// Fixture with real teleprompter, recording and enhancement models over RecordingFixture's capture
// fakes. posted logs every showCueWrightSettings and navigateToTab notification in the order they
// arrive.
class RecordingPanelActions : public RecordingFixture {
 protected:
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  NotificationCenter center;
  std::unique_ptr<TeleprompterModel> teleprompter;
  std::unique_ptr<RecordingModel> recording;
  std::unique_ptr<CameraEnhancementModel> enhancement;
  // The object is logged as its string, as "?" when it is something other than a string, and as
  // "-" when absent.
  std::vector<std::pair<std::string, std::string>> posted;  // name, object ("-" for none)
  CancellableBag tokens;

  void SetUp() override {
    // One 1440×900 screen for the teleprompter model.
    screens.screenList = {FakeScreenProvider::plain(1440, 900)};
    teleprompter = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
    // Called before make, so the recording model is built over the laptop setup.
    useLaptop();
    recording = make();
    enhancement = std::make_unique<CameraEnhancementModel>(*prefs);
    for (const char* name : {"showCueWrightSettings", "navigateToTab"})
      tokens.push_back(center.addObserver(name, [this](const Notification& n) {
        const auto* object = n.objectAs<std::string>();
        posted.emplace_back(n.name, object ? *object : (n.object.has_value() ? "?" : "-"));
      }));
  }
};

TEST_F(RecordingPanelActions, ExpandingClosesThePreviewAndCollapsingWaitsForTheRecording) {
  struct Case {
    const char* name;
    bool expanded, preview, recording;
    bool expandedAfter;
    bool stopsSession;
  };
  // Expanding and closing the preview win over collapsing. Only an expanded panel with no preview
  // and no recording collapses, and while recording the panel stays expanded. The session stops
  // only when a showing preview closes with no recording running.
  const Case cases[] = {
      {"collapsed", false, false, false, true, false},
      {"collapsed with the preview", false, true, false, true, true},
      {"expanded", true, false, false, false, false},
      {"expanded while recording", true, false, true, true, false},
      {"expanded with the preview", true, true, false, true, true},
      {"expanded with the preview while recording", true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh session and model for each case, so no calls or state carry over from the previous
    // case.
    session = FakeCaptureSession{};
    recording = make();
    if (c.recording) {
      grantAccess(*recording);
      recording->startRecording();
      ASSERT_TRUE(recording->isRecording()());
    }
    recording->setIsExpanded(c.expanded);
    recording->setIsFullPreviewShowing(c.preview);
    main.runUntilIdle();
    // Clears the setup's calls so the count below sees only those caused by the toggle.
    session.calls.clear();
    toggleRecordingPanelExpanded(*recording);
    main.runUntilIdle();
    EXPECT_EQ(recording->isExpanded()(), c.expandedAfter);
    EXPECT_FALSE(recording->isFullPreviewShowing()()) << "expanding always closes the preview";
    EXPECT_EQ(session.count("stop"), c.stopsSession ? 1 : 0) << "an idle session stops once";
    EXPECT_EQ(recording->isRecording()(), c.recording);
  }
}

TEST_F(RecordingPanelActions, TheRecordButtonWithoutAccessOpensTheRecordingTabAndRecordsNothing) {
  // Unknown and denied access must behave alike.
  for (Status status : {Status::unknown, Status::denied}) {
    SCOPED_TRACE(static_cast<int>(status));
    posted.clear();
    // Resets the access fake so that the unknown case starts with no answer given.
    access.reset();
    recording = make();
    if (status == Status::denied) denyAccess(*recording);
    // Without access, the action returns a pending step that can still be cancelled.
    auto pending = performRecordButtonAction(*recording, center, main);
    ASSERT_TRUE(pending);
    EXPECT_EQ(posted, (decltype(posted){{"showCueWrightSettings", "-"}})) << "at once, without an object";
    // The tab step follows 0.15 s later: there is nothing at 0.149 s, and the second notification
    // comes at 0.150 s.
    main.advance(secs(0.149));
    EXPECT_EQ(posted.size(), 1u);
    main.advance(secs(0.001));
    EXPECT_EQ(posted, (decltype(posted){{"showCueWrightSettings", "-"}, {"navigateToTab", "Recording"}}));
    // The tab's object is the raw value of NavItem::recording.
    EXPECT_EQ(posted.back().second, rawValue(NavItem::recording));
    EXPECT_FALSE(recording->isRecording()());
    EXPECT_TRUE(recorder.armed.empty());
    // The action must not ask for access itself, and the status stays as it was.
    EXPECT_EQ(access.pendingCount(), 0u) << "no access question";
    EXPECT_EQ(recording->permissionStatus()(), status);
    // Waiting long afterwards shows that the step fires only once.
    main.advance(secs(5));
    EXPECT_EQ(posted.size(), 2u);
  }
}

TEST_F(RecordingPanelActions, ACancelledStepToTheRecordingTabPostsNothing) {
  auto pending = performRecordButtonAction(*recording, center, main);
  ASSERT_TRUE(pending);
  // Cancelling within the 0.15 s stops the tab notification; the settings notification had already
  // been posted.
  pending->cancel();
  main.advance(secs(1));
  EXPECT_EQ(posted, (decltype(posted){{"showCueWrightSettings", "-"}}));
}

TEST_F(RecordingPanelActions, WithAccessTheRecordButtonStartsAndStopsAndTheTimeRunsRed) {
  grantAccess(*recording);
  // With access there is no delayed step, so the action returns null.
  EXPECT_EQ(performRecordButtonAction(*recording, center, main), nullptr);
  EXPECT_TRUE(recording->isRecording()());
  EXPECT_EQ(recorder.armed.size(), 1u);
  // 75 s of virtual time is formatted as 01:15.
  main.advance(secs(75));

  FakeExtensionProbe probe;
  FakeExtensionRequests requests;
  // An extension manager over fakes, needed only to build the panel state; its last parameter is
  // null.
  ExtensionManager extensions({main, probe, requests, nullptr});
  const RecordingPanelState s = RecordingPanelState::of(*recording, *teleprompter, extensions);
  EXPECT_EQ(recordingTimeText(s.isRecording, s.formattedDuration), (TimeTextLook{"01:15", kRecordingRed}));

  EXPECT_EQ(performRecordButtonAction(*recording, center, main), nullptr);
  EXPECT_FALSE(recording->isRecording()());
  EXPECT_EQ(recorder.finishes, 1);
  const RecordingPanelState idle = RecordingPanelState::of(*recording, *teleprompter, extensions);
  // Once recording stops, the time reads --:-- whatever duration was reached.
  EXPECT_EQ(recordingTimeText(idle.isRecording, idle.formattedDuration).text, "--:--");
  // Nothing is posted: with access, the button never opens the settings.
  EXPECT_TRUE(posted.empty());
}

TEST_F(RecordingPanelActions, TheStateReadsEveryModel) {
  FakeExtensionProbe probe;
  FakeExtensionRequests requests;
  ExtensionManager extensions({main, probe, requests, nullptr});
  // Lists the extension as activated and enabled, so checkStatus reports it installed once the
  // main queue has run.
  probe.listExtension("activated enabled");
  extensions.checkStatus();
  main.runUntilIdle();
  ASSERT_TRUE(extensions.isInstalled()());
  grantAccess(*recording);
  teleprompter->setEyelineEnabled(true);
  recording->setIsExpanded(true);
  // A folder that cannot be written leaves the save directory not ready after the check.
  folder.writable = false;
  recording->checkSaveDirectory();
  main.runUntilIdle();
  const RecordingPanelState s = RecordingPanelState::of(*recording, *teleprompter, extensions);
  EXPECT_TRUE(s.isExpanded);
  EXPECT_FALSE(s.isFullPreviewShowing);
  EXPECT_FALSE(s.isRecording);
  EXPECT_FALSE(s.saveDirectoryReady);
  EXPECT_EQ(s.permissionStatus, Status::granted);
  // No recording ran, so the duration reads 00:00.
  EXPECT_EQ(s.formattedDuration, "00:00");
  EXPECT_TRUE(s.eyelineEnabled);
  EXPECT_TRUE(s.isInstalled);
}

TEST_F(RecordingPanelActions, TheSwitchesInvertThroughTheirSetters) {
  toggleEyeline(*teleprompter);
  EXPECT_TRUE(teleprompter->eyelineEnabled()());
  // The toggle goes through the model's setter, so the value is stored and the change handling
  // sets the top fade opacity to 1 when on and 0 when off.
  EXPECT_EQ(prefs->boolValue("cw.eyelineEnabled"), true) << "stored";
  EXPECT_EQ(teleprompter->topFadeOpacity()(), 1.0) << "its change handling ran";
  toggleEyeline(*teleprompter);
  EXPECT_FALSE(teleprompter->eyelineEnabled()());
  EXPECT_EQ(teleprompter->topFadeOpacity()(), 0.0);

  // Access is granted first, so that toggling the virtual camera can configure and start the
  // session.
  grantAccess(*recording);
  session.calls.clear();
  toggleVirtualCamera(*recording);
  main.runUntilIdle();
  EXPECT_TRUE(recording->virtualCameraEnabled()());
  EXPECT_EQ(session.count("configureAndStart"), 1) << "the session follows the virtual camera";
  toggleVirtualCamera(*recording);
  main.runUntilIdle();
  EXPECT_FALSE(recording->virtualCameraEnabled()());
  EXPECT_EQ(session.count("stop"), 1);
}

TEST_F(RecordingPanelActions, ResetLeavesNeutralValuesPresetNoneEnhancementOffAndNeverCustom) {
  // The enabled and preset keys come first, then the seven value keys in the order of neutral
  // below; the final loop relies on this by offsetting by 2.
  const char* const keys[] = {kCamEnabledKey,       kCamPresetKey,        kCamBrightnessKey,
                              kCamContrastKey,      kCamSaturationKey,    kCamTemperatureKey,
                              kCamSkinSmoothingKey, kCamSharpeningKey,    kCamVignetteKey};
  struct Case {
    const char* name;
    std::function<void(CameraEnhancementModel&)> setUp;
  };
  const Case cases[] = {
      {"studio, on", [](CameraEnhancementModel& m) {
         m.setPreset(CameraPreset::studio);
         m.setIsEnabled(true);
       }},
      {"custom values beyond the ranges", [](CameraEnhancementModel& m) {
         // Values out of range and set without a preset give a custom state to reset from.
         m.setSaturation(2.4);
         m.setVignette(0.8);
         m.setIsEnabled(true);
       }},
      {"already neutral and off", [](CameraEnhancementModel&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Preferences::inMemory();
    CameraEnhancementModel m(*p);
    c.setUp(m);
    for (const char* key : keys) p->remove(key);  // so every key read afterwards was written by the reset
    std::vector<std::string> deliveries;
    CancellableBag bag;
    // Logs each published change by name, so the order of deliveries can be checked.
    m.isEnabled().changes().sink([&](bool v) { deliveries.push_back(v ? "on" : "off"); }).store(bag);
    m.preset().changes().sink([&](CameraPreset v) { deliveries.emplace_back(rawValue(v)); }).store(bag);
    auto value = [&](const Published<double>& v, const char* name) {
      v.changes().sink([&deliveries, name](double) { deliveries.emplace_back(name); }).store(bag);
    };
    value(m.brightness(), "B");
    value(m.contrast(), "C");
    value(m.saturation(), "S");
    value(m.temperature(), "T");
    value(m.skinSmoothing(), "SS");
    value(m.sharpening(), "Sh");
    value(m.vignette(), "V");
    resetEnhancements(m);
    // After the reset, the values equal EnhancementValues{} and the preset is none;
    // isApplyingPreset must be false once the reset returns.
    EXPECT_EQ(m.values(), EnhancementValues{});
    EXPECT_EQ(m.preset()(), CameraPreset::none);
    EXPECT_FALSE(m.isEnabled()());
    EXPECT_FALSE(m.isApplyingPreset());
    // Enabled turns off first, then the seven values change in slider order, then the preset
    // becomes None; it never passes through custom. The already-neutral case expects the same
    // deliveries, so each change is published even when its value does not move.
    EXPECT_EQ(deliveries, (std::vector<std::string>{"off", "B", "C", "S", "T", "SS", "Sh", "V", "None"}))
        << "in order, and the preset never custom";
    EXPECT_EQ(p->boolValue(kCamEnabledKey), false);
    EXPECT_EQ(p->stringValue(kCamPresetKey), "None");
    const double neutral[] = {0, 1, 1, 0, 0, 0, 0};
    // keys[i + 2] skips the enabled and preset keys.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(p->doubleValue(keys[i + 2]), neutral[i]) << keys[i + 2];
  }
}

}  // namespace
}  // namespace cw::test
