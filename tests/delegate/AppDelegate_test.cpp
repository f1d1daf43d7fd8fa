/*
 * Drives AppDelegate through its launch, quit, eyeline, notch, external-stream, settings,
 * extension and update paths, using fakes that append short strings to one shared Events list that
 * the tests compare. The fixture owns the preferences and a VirtualScheduler that stands in for
 * the main queue. construct() builds the model, extension manager, update checker and delegate
 * from whatever the test stored first, and launch() also calls applicationDidFinishLaunching.
 * Timers are reached by advancing the scheduler. The guard clears 5 s after launch, eyeline starts
 * at 500 ms, and the update check runs at 3 s. Queued work runs only on runUntilIdle or advance,
 * so tests check both before and after.
 */
#include "app/delegate/AppDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/settings/UpdateChecker.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"

namespace cw::test {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

// Logs each call as "<name>.show", "<name>.hide" or "<name>.place", so the order across all four
// panels reads straight from the shared list.
class FakePanel final : public PanelController {
 public:
  FakePanel(std::string name, Events& events) : name_(std::move(name)), events_(events) {}
  void show() override { events_.push_back(name_ + ".show"); }
  void hide() override { events_.push_back(name_ + ".hide"); }
  void applyPlacement() override { events_.push_back(name_ + ".place"); }

 private:
  std::string name_;
  Events& events_;
};

class FakePanels final : public PanelControllerFactory {
 public:
  explicit FakePanels(Events& e) : events(e) {}
  std::unique_ptr<PanelController> makeTeleprompterController() override { return make("teleprompter"); }
  std::unique_ptr<PanelController> makeControlsController() override { return make("controls"); }
  std::unique_ptr<PanelController> makeRecordingController() override { return make("recording"); }
  std::unique_ptr<PanelController> makeNotchController() override { return make("notch"); }
  Events& events;

 private:
  // Logs "make <name>" before handing out the panel, which lets the launch test see all four
  // panels built before any is shown.
  std::unique_ptr<PanelController> make(const std::string& name) {
    events.push_back("make " + name);
    return std::make_unique<FakePanel>(name, events);
  }
};

class FakeRecording final : public RecordingControl {
 public:
  explicit FakeRecording(Events& e) : events(e) {}
  void linkServices() override { events.push_back("link"); }
  // Keeps both callbacks so tests can fire a stream start or stop by hand, even after the delegate
  // is gone.
  void observeExternalStream(std::function<void()> started, std::function<void()> stopped) override {
    events.push_back("observeExternalStream");
    onStarted = std::move(started);
    onStopped = std::move(stopped);
  }
  bool virtualCameraEnabled() const override { return virtualCamera; }
  bool isExpanded() const override { return expanded; }
  // Stores the value as well as logging it, so isExpanded() reflects what the delegate set.
  void setIsExpanded(bool v) override {
    events.push_back(std::string("isExpanded=") + (v ? "true" : "false"));
    expanded = v;
  }
  void setIsEyelineActive(bool v) override { events.push_back(std::string("isEyelineActive=") + (v ? "true" : "false")); }
  void startEyeline() override { events.push_back("startEyeline"); }
  void stopSessionIfIdle() override { events.push_back("stopSessionIfIdle"); }

  Events& events;
  bool virtualCamera = false;
  bool expanded = false;
  std::function<void()> onStarted, onStopped;
};

class FakeSettingsWindow final : public SettingsWindowHost {
 public:
  explicit FakeSettingsWindow(Events& e) : events(e) {}
  // Reports a window only after createWindow(), which is how the settings test sees creation
  // happen just once.
  bool hasWindow() const override { return created; }
  void createWindow() override {
    events.push_back("createWindow");
    created = true;
  }
  void present() override { events.push_back("present"); }
  Events& events;
  bool created = false;
};

class FakeAlerts final : public AlertRequestPresenter {
 public:
  // Records each request and returns the preset answer. Tests use 0 for the first button
  // (Download) and 1 or none for anything else.
  std::optional<std::size_t> runModal(const AlertRequest& r) override {
    shown.push_back(r);
    return answer;
  }
  std::vector<AlertRequest> shown;
  std::optional<std::size_t> answer = 1;
};

class FakeURLs final : public URLOpener {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

class FakeKeyMonitors final : public KeyMonitorInstaller {
 public:
  explicit FakeKeyMonitors(Events& e) : events(e) {}
  std::optional<KeyMonitorToken> installKeyMonitor() override {
    events.push_back("installKeyMonitor");
    return token;
  }
  void removeMonitor(KeyMonitorToken t) override { events.push_back("removeMonitor " + std::to_string(t)); }
  Events& events;
  // Tests reset this to get a launch with no monitor, whose quit then logs no removal.
  std::optional<KeyMonitorToken> token = 42;
};

struct FakeModifiers final : ModifierKeyQuery {
  std::uint64_t currentModifierFlags() const override { return flags; }
  // Tests set this before launch. In the option-key test, only values containing 0x80000 reset the
  // settings.
  std::uint64_t flags = 0;
};

struct FakeVoice final : VoiceActivityControl {
  explicit FakeVoice(Events& e) : events(e) {}
  void stopListening() override { events.push_back("stopListening"); }
  Events& events;
};

// What the extension's status check should find.
struct ProbeState {
  std::string status;
  bool installed = false;
  bool needsEnabled = false;
};

// No camera access, so every check asks the status tool, whose line says `state`.
struct FakeProbe final : CameraExtensionProbe {
  bool isCameraAccessAuthorized() override { return false; }
  std::vector<std::string> videoDeviceNames() override { return {}; }
  StatusToolRun runStatusTool() override {
    // Counts every status-tool run, so tests can tell whether a check happened.
    ++calls;
    // The status line carries the extension's identifier, a version, then a bracketed state. A
    // true needsEnabled wins over installed. Only a true installed with a false needsEnabled gives
    // "activated enabled".
    std::string line = std::string(ExtensionManager::kExtensionIdentifier) + " (1.0.0) ";
    if (state.needsEnabled) line += "[waiting for user]";
    else if (state.installed) line += "[activated enabled]";
    else line += "[activated disabled]";
    return {true, false, line + "\n", ""};
  }
  ProbeState state{"Not Installed", false, false};
  int calls = 0;
};

// Hands each request's completion to the test.
struct FakeHttps final : HttpsClient {
  void get(HttpsRequest request, std::function<void(HttpsResponse)> done) override {
    urls.push_back(request.url);
    pending.push_back(std::move(done));
  }
  // Completes the oldest pending request with a 200 response whose JSON names the version and a
  // URL. A request must be pending first.
  void answerNewer(const std::string& version) {
    HttpsResponse r;
    r.statusCode = 200;
    r.body = R"({"version":")" + version + R"(","url":"https://example.test/get"})";
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    done(r);
  }
  std::vector<std::string> urls;
  std::vector<std::function<void(HttpsResponse)>> pending;
};

struct FixedWallClock final : WallClock {
  // Always the same instant, 50 × 365 days after the clock's epoch, so nothing in the checker
  // depends on real time.
  WallTime now() const override { return WallTime{} + std::chrono::hours(24 * 365 * 50); }
};

class AppDelegateTest : public ::testing::Test {
 protected:
  Events events;
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  // The main queue: nothing posted to it runs until runUntilIdle or advance.
  VirtualScheduler main;
  NotificationCenter center;
  FakeRecording recording{events};
  FakeProbe probe;
  FakeExtensionRequests requests;
  FakeHttps https;
  FixedWallClock wall;
  FakeVoice voice{events};
  FakePanels panels{events};
  FakeSettingsWindow settings{events};
  FakeAlerts alerts;
  FakeURLs urls;
  FakeKeyMonitors keys{events};
  FakeModifiers modifiers;
  // Each launch hook only logs its name, and the launch test shows these four run last, in this
  // order.
  AppDelegate::LaunchHooks hooks{[this] { events.push_back("setupRemoteServer"); },
                                 [this] { events.push_back("setupVoiceActivity"); },
                                 [this] { events.push_back("setupSpeechTracking"); },
                                 [this] { events.push_back("setupMIDIRouting"); }};

  // Built at construction of the delegate, after the test has seeded the preferences.
  std::unique_ptr<TeleprompterModel> model;
  // Declared after the fakes they reference, so they are destroyed first. delegate goes before
  // checker, extensions and model.
  std::unique_ptr<ExtensionManager> extensions;
  std::unique_ptr<UpdateChecker> checker;
  std::unique_ptr<AppDelegate> delegate;

  // One screen with a housing and display ID 7 (the last argument is the ID that
  // setSelectedDisplayID takes).
  AppDelegateTest() { screens.screenList = {FakeScreenProvider::withHousing(1512, 982, 312, 32, 7)}; }

  void construct() {
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
    extensions = std::make_unique<ExtensionManager>(ExtensionManager::Services{main, probe, requests, nullptr});
    // Host "example.test" and current version "1.0.0". The download test shows the page URL built
    // from that host.
    checker = std::make_unique<UpdateChecker>(*prefs, https, main, wall, "example.test", "1.0.0");
    delegate = std::make_unique<AppDelegate>(
        AppDelegate::Services{*prefs, main, center, *model, recording, *extensions, *checker, voice, panels, settings,
                              alerts, urls, keys, modifiers},
        hooks);
  }
  void launch() {
    construct();
    // Clearing afterwards keeps only the launch's own calls in the list.
    main.runUntilIdle();  // whatever the model's construction queued
    events.clear();
    delegate->applicationDidFinishLaunching();
  }
  // A stored notch mode counts only once the first launch's detection has run.
  void storeNotchMode(bool on) {
    prefs->setBool("cw.notchAutoDetectApplied", true);
    prefs->setBool("cw.notchMode", on);
  }
  std::optional<bool> launchClean() const { return prefs->boolValue(kLaunchCleanKey); }
  // Number of exact matches of e in the event list.
  int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
  // Show and hide calls only, in order.
  Events panelCalls() const {
    Events out;
    for (const auto& e : events) {
      if (e.ends_with(".show") || e.ends_with(".hide")) out.push_back(e);
    }
    return out;
  }
};

// ---------------------------------------------------------------- construction and order

TEST_F(AppDelegateTest, ConstructionWiresNothing) {
  // Only building the objects and draining the queue: no fake is called, the guard key stays unset
  // and the settings notification has no observer yet.
  construct();
  main.runUntilIdle();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(launchClean().has_value());
  EXPECT_EQ(delegate->teleprompterController(), nullptr);
  EXPECT_FALSE(delegate->hasShownUpdateAlert());
  center.post(kShowSettingsNotification);
  EXPECT_FALSE(settings.created) << "the settings observer exists only from launch on";
}

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrder) {
  // Notch off with side panels visible gives the plain path: notch hidden, then the teleprompter
  // and both side panels shown.
  storeNotchMode(false);
  prefs->setBool("cw.controlPanelsVisible", true);
  launch();
  // Order to keep: services are linked, the stream is observed, all four panels are built, the
  // panels are shown or hidden, the key monitor is installed, and then the hooks run.
  EXPECT_EQ(events, (Events{"link", "observeExternalStream", "make teleprompter", "make controls", "make recording",
                            "make notch", "notch.hide", "teleprompter.show", "controls.show", "recording.show",
                            "installKeyMonitor", "setupRemoteServer", "setupVoiceActivity", "setupSpeechTracking",
                            "setupMIDIRouting"}));
  EXPECT_EQ(delegate->keyMonitor(), std::optional<KeyMonitorToken>(42));
  events.clear();
  main.runUntilIdle();
  EXPECT_TRUE(panelCalls().empty()) << "the subscriptions drop their first value";
  EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

// ---------------------------------------------------------------- launch guard

TEST_F(AppDelegateTest, LaunchGuardOverTime) {
  struct Case {
    const char* what;
    std::optional<PrefValue> stored;
    bool eyelineAfter;
  } cases[] = {
      {"absent", std::nullopt, true},
      {"true", PrefValue(true), true},
      {"false", PrefValue(false), false},
      {"a text", PrefValue(std::string("false")), true},
      {"a number 0", PrefValue(std::int64_t{0}), true},
      {"a number 1", PrefValue(std::int64_t{1}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    // Each case starts from fresh preferences with eyeline on, so only the stored guard value
    // decides whether eyeline survives. Only a real boolean false turns it off. A text or a number
    // counts the same as no value.
    prefs = Preferences::inMemory();
    prefs->setBool("cw.eyelineEnabled", true);
    if (c.stored) prefs->set(kLaunchCleanKey, *c.stored);
    delegate.reset();
    launch();
    EXPECT_EQ(model->eyelineEnabled()(), c.eyelineAfter);
    EXPECT_EQ(prefs->boolValue("cw.eyelineEnabled"), c.eyelineAfter) << "stored through the setter";
    // Stored as false at launch, and only the 5 s timer or a quit sets it true. So a run that dies
    // early leaves false for the next launch.
    EXPECT_EQ(launchClean(), false) << "armed at once, whatever was stored";
    main.advance(4999ms);
    EXPECT_EQ(launchClean(), false);
    // By 4999 ms the 500 ms eyeline start has already fired if eyeline survived.
    EXPECT_EQ(count("startEyeline"), c.eyelineAfter ? 1 : 0) << "the camera starts only for eyeline on";
    main.advance(1ms);
    EXPECT_EQ(launchClean(), true) << "5 s after launch";
  }
}

TEST_F(AppDelegateTest, QuitWithinFiveSecondsLeavesTheGuardClean) {
  launch();
  main.advance(2s);
  events.clear();
  // Quitting at 2 s marks the guard clean at once, then removes the key monitor and stops
  // listening, in that order. The 5 s timer no longer changes anything.
  delegate->applicationWillTerminate();
  EXPECT_EQ(launchClean(), true);
  EXPECT_EQ(events, (Events{"removeMonitor 42", "stopListening"}));
  EXPECT_EQ(delegate->keyMonitor(), std::optional<KeyMonitorToken>(42)) << "the field keeps its value";
  main.advance(10s);
  EXPECT_EQ(launchClean(), true);
}

TEST_F(AppDelegateTest, QuitWithoutAKeyMonitorRemovesNothing) {
  keys.token.reset();
  launch();
  events.clear();
  delegate->applicationWillTerminate();
  EXPECT_EQ(events, (Events{"stopListening"}));
  EXPECT_EQ(launchClean(), true);
}

TEST_F(AppDelegateTest, EndingWithoutQuitLeavesTheGuardArmed) {
  launch();
  main.advance(1s);
  // Destroying the delegate at 1 s cancels its pending timers. The guard stays false, the 3 s
  // update request is never sent and no camera start is logged.
  delegate.reset();  // a crash: nothing more of the delegate runs
  main.advance(10s);
  EXPECT_EQ(launchClean(), false);
  EXPECT_TRUE(https.urls.empty()) << "the scheduled check is gone with the delegate";
  EXPECT_EQ(count("startEyeline"), 0);
}

TEST_F(AppDelegateTest, OptionKeyResetsTheSettingsBeforeTheGuard) {
  struct Case {
    std::uint64_t flags;
    bool reset;
  } cases[] = {{0, false}, {0x20000, false}, {0x100000, false}, {0x80000, true}, {0x80000 | 0x20000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    events.clear();
    prefs = Preferences::inMemory();
    prefs->setDouble("cw.speed", 55);
    prefs->setBool("cw.eyelineEnabled", true);
    modifiers.flags = c.flags;
    delegate.reset();
    launch();
    // A reset brings speed back to 20 and turns eyeline off before the guard is armed. The guard
    // still runs its full 5 s either way.
    EXPECT_DOUBLE_EQ(model->speed()(), c.reset ? 20 : 55);
    EXPECT_EQ(model->eyelineEnabled()(), !c.reset);
    EXPECT_EQ(launchClean(), false);
    main.advance(5s);
    EXPECT_EQ(launchClean(), true);
    EXPECT_EQ(count("startEyeline"), c.reset ? 0 : 1);
  }
}

// ---------------------------------------------------------------- eyeline

TEST_F(AppDelegateTest, EyelineOnAtLaunchStartsTheCameraHalfASecondLater) {
  prefs->setBool("cw.eyelineEnabled", true);
  launch();
  // The start fires exactly at 500 ms and only once, however long the queue keeps running.
  main.advance(499ms);
  EXPECT_EQ(count("startEyeline"), 0);
  main.advance(1ms);
  EXPECT_EQ(count("startEyeline"), 1);
  main.advance(10s);
  EXPECT_EQ(count("startEyeline"), 1);
}

TEST_F(AppDelegateTest, SwitchingEyelineOffWithinHalfASecondPreventsTheStart) {
  prefs->setBool("cw.eyelineEnabled", true);
  launch();
  main.advance(200ms);
  events.clear();
  // Turned off at 200 ms, before the 500 ms start. The change arrives on a later turn, and the
  // pending start is dropped.
  model->setEyelineEnabled(false);
  EXPECT_TRUE(events.empty()) << "delivered on a later turn of the main queue";
  main.advance(1s);
  // Only the switch-off calls remain. No startEyeline appears at 500 ms.
  EXPECT_EQ(events, (Events{"isEyelineActive=false", "stopSessionIfIdle"}));
}

TEST_F(AppDelegateTest, EyelineChangesAfterLaunchFollowTheSetting) {
  prefs->setBool("cw.eyelineEnabled", false);
  launch();
  main.advance(1s);
  EXPECT_EQ(count("startEyeline"), 0) << "off at launch: nothing scheduled";
  events.clear();
  // With eyeline off at launch nothing was scheduled. Later changes act on the next turn: on
  // starts the camera, and off clears the flag and stops an idle session.
  model->setEyelineEnabled(true);
  main.runUntilIdle();
  model->setEyelineEnabled(false);
  main.runUntilIdle();
  EXPECT_EQ(events, (Events{"startEyeline", "isEyelineActive=false", "stopSessionIfIdle"}));
}

// ---------------------------------------------------------------- notch mode

TEST_F(AppDelegateTest, ApplyNotchModeOrderOfShowAndHide) {
  struct Case {
    const char* what;
    bool notch, housing, sidePanels;
    // The notch panel is shown only with notch mode on and a screen with a housing. Otherwise the
    // notch is hidden before the teleprompter is shown. The side panels follow
    // controlPanelsVisible in both paths.
    Events calls;
  } cases[] = {
      {"notch on, housing, panels", true, true, true,
       {"teleprompter.hide", "notch.show", "controls.show", "recording.show"}},
      {"notch on, housing, no panels", true, true, false,
       {"teleprompter.hide", "notch.show", "controls.hide", "recording.hide"}},
      {"notch on, no housing, panels", true, false, true,
       {"notch.hide", "teleprompter.show", "controls.show", "recording.show"}},
      {"notch on, no housing, no panels", true, false, false,
       {"notch.hide", "teleprompter.show", "controls.hide", "recording.hide"}},
      {"notch off, housing, panels", false, true, true,
       {"notch.hide", "teleprompter.show", "controls.show", "recording.show"}},
      {"notch off, no housing, no panels", false, false, false,
       {"notch.hide", "teleprompter.show", "controls.hide", "recording.hide"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prefs = Preferences::inMemory();
    storeNotchMode(c.notch);
    prefs->setBool("cw.controlPanelsVisible", c.sidePanels);
    screens.screenList = {c.housing ? FakeScreenProvider::withHousing(1512, 982, 312, 32, 7)
                                    : FakeScreenProvider::plain(1920, 1080, 7)};
    delegate.reset();
    launch();
    EXPECT_EQ(panelCalls(), c.calls) << "at launch";
    events.clear();
    // Applying the same mode again repeats the same show and hide calls, so calls are not skipped
    // when nothing changed.
    delegate->applyNotchMode(c.notch);
    EXPECT_EQ(panelCalls(), c.calls) << "called again";
  }
}

TEST_F(AppDelegateTest, NoScreenShowsTheFloatingPanel) {
  storeNotchMode(true);
  prefs->setBool("cw.controlPanelsVisible", false);
  // With no screen there is no housing, so notch mode falls back to the floating teleprompter.
  screens.screenList.clear();
  launch();
  EXPECT_EQ(panelCalls(), (Events{"notch.hide", "teleprompter.show", "controls.hide", "recording.hide"}));
}

TEST_F(AppDelegateTest, NotchModeChangesReapplyOnALaterTurn) {
  storeNotchMode(false);
  prefs->setBool("cw.controlPanelsVisible", true);
  launch();
  events.clear();
  // The new mode is applied only once the queue runs, not inside the setter.
  model->setNotchMode(true);
  EXPECT_TRUE(panelCalls().empty());
  main.runUntilIdle();
  EXPECT_EQ(panelCalls(), (Events{"teleprompter.hide", "notch.show", "controls.show", "recording.show"}));
}

TEST_F(AppDelegateTest, ChangingTheDisplayAloneDoesNotReapply) {
  storeNotchMode(true);
  screens.screenList = {FakeScreenProvider::withHousing(1512, 982, 312, 32, 7), FakeScreenProvider::plain(1920, 1080, 8)};
  launch();
  events.clear();
  // Switching from display 7 (with housing) to 8 (plain) triggers no reapply within 1 s, because
  // only the notch-mode setting does.
  model->setSelectedDisplayID(8);
  main.advance(1s);
  EXPECT_TRUE(panelCalls().empty());
}

TEST_F(AppDelegateTest, ControlPanelVisibilityShowsAndHidesBothInOrder) {
  prefs->setBool("cw.controlPanelsVisible", true);
  launch();
  events.clear();
  model->setControlPanelsVisible(false);
  main.runUntilIdle();
  model->setControlPanelsVisible(true);
  main.runUntilIdle();
  // Controls come before recording both when hiding and when showing.
  EXPECT_EQ(panelCalls(), (Events{"controls.hide", "recording.hide", "controls.show", "recording.show"}));
}

// ---------------------------------------------------------------- external stream

TEST_F(AppDelegateTest, ExternalStreamExpandsOnlyAnOffPanelWithTheVirtualCameraOn) {
  struct Case {
    bool virtualCamera, expanded;
    Events after;
  } cases[] = {{true, false, {"isExpanded=true"}}, {true, true, {}}, {false, false, {}}, {false, true, {}}};
  launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.virtualCamera) + std::to_string(c.expanded));
    recording.virtualCamera = c.virtualCamera;
    recording.expanded = c.expanded;
    events.clear();
    recording.onStarted();
    EXPECT_EQ(events, c.after);
    // The last reader left: the camera stops unless something else needs it.
    events.clear();
    recording.onStopped();
    EXPECT_EQ(events, Events{"stopSessionIfIdle"});
  }
  // After the delegate is gone, the callbacks the fake kept must do nothing, because the delegate
  // is held weakly.
  delegate.reset();
  recording.virtualCamera = true;
  recording.expanded = false;
  events.clear();
  recording.onStarted();
  EXPECT_TRUE(events.empty()) << "held weakly";
}

// ---------------------------------------------------------------- settings window

TEST_F(AppDelegateTest, SettingsNotificationCreatesOnceThenRechecksTheExtension) {
  launch();
  events.clear();
  // The first request creates and presents the window without a status check. Later requests,
  // whether posted with an object or made by direct call, present it again and check each time.
  // That gives two checks.
  center.post(kShowSettingsNotification);
  EXPECT_EQ(events, (Events{"createWindow", "present"}));
  EXPECT_EQ(probe.calls, 0) << "the first request does not re-check";
  events.clear();
  center.post(kShowSettingsNotification, std::string("any object"));
  delegate->showSettingsWindow();
  EXPECT_EQ(events, (Events{"present", "present"}));
  EXPECT_EQ(probe.calls, 2);
}

TEST_F(AppDelegateTest, TheExtensionIsCheckedOnceAfterLaunchSoThePanelKnowsItsButton) {
  // An installed and enabled extension. The one check after launch runs on the first drained turn,
  // not during launch, and a second drain adds none.
  probe.state = ProbeState{"x", true, false};
  launch();
  EXPECT_EQ(probe.calls, 0) << "not within the launch's own steps";
  EXPECT_FALSE(extensions->isInstalled()());
  main.runUntilIdle();
  EXPECT_EQ(probe.calls, 1);
  EXPECT_TRUE(extensions->isInstalled()()) << "without the settings window ever opening";
  main.runUntilIdle();
  EXPECT_EQ(probe.calls, 1) << "once";
}

// ---------------------------------------------------------------- update check and alert

TEST_F(AppDelegateTest, ScheduledCheckAfterThreeSecondsAndOneAlertForTwoUpdates) {
  launch();
  // The scheduled check sends its request at exactly 3000 ms. The answer's version goes into the
  // alert title.
  main.advance(2999ms);
  EXPECT_TRUE(https.urls.empty());
  main.advance(1ms);
  ASSERT_EQ(https.urls.size(), 1u);
  https.answerNewer("2.0.0");
  main.runUntilIdle();
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], (AlertRequest{"cuewright 2.0.0 is Available", "", {"Download", "Dismiss"}}));
  EXPECT_TRUE(delegate->hasShownUpdateAlert());
  EXPECT_TRUE(urls.opened.empty()) << "dismissed";

  // A second newer answer marks an update as available but shows no second alert in the same run.
  checker->checkForUpdates();
  https.answerNewer("2.1.0");
  main.runUntilIdle();
  EXPECT_TRUE(checker->updateAvailable()());
  EXPECT_EQ(alerts.shown.size(), 1u) << "once per run";
}

TEST_F(AppDelegateTest, DownloadOpensTheDownloadPage) {
  // Answer 0 picks Download, which opens the download page for the checker's host.
  alerts.answer = 0;
  launch();
  main.advance(3s);
  https.answerNewer("3.0");
  main.runUntilIdle();
  EXPECT_EQ(urls.opened, (Events{"https://example.test/cuewright/api/download.php?source=update"}));
}

TEST_F(AppDelegateTest, AlertAnswersOtherThanDownloadOpenNothing) {
  // Answer 1 and no answer both open nothing. alerts.shown persists across the rebuilt delegates,
  // so two runs leave two alerts.
  for (std::optional<std::size_t> answer : {std::optional<std::size_t>(1), std::optional<std::size_t>()}) {
    alerts.answer = answer;
    delegate.reset();
    launch();
    main.advance(3s);
    https.answerNewer("3.0");
    main.runUntilIdle();
  }
  EXPECT_EQ(alerts.shown.size(), 2u) << "one per run, two runs";
  EXPECT_TRUE(urls.opened.empty());
}

TEST_F(AppDelegateTest, NoAutoCheckSchedulesNothingButAManualCheckStillAlerts) {
  // Auto-check stored off at launch means nothing is scheduled, even after turning it on later. A
  // manual check still sends a request and alerts on its answer.
  prefs->setBool(kAutoCheckUpdatesKey, false);
  launch();
  checker->setAutoCheck(true);
  main.advance(10s);
  EXPECT_TRUE(https.urls.empty());
  checker->checkForUpdates();
  https.answerNewer("2.0.0");
  main.runUntilIdle();
  EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(AppDelegateTest, UpdateAlertMessage) {
  EXPECT_EQ(AppDelegate::updateAlertMessage(std::string("2.4.1")), "cuewright 2.4.1 is Available");
  // With no version, the title uses "a new version" in its place.
  EXPECT_EQ(AppDelegate::updateAlertMessage(std::nullopt), "cuewright a new version is Available");
}

// ---------------------------------------------------------------- becoming active

TEST_F(AppDelegateTest, BecomingActiveRechecksTheExtensionOnlyWhenEngagedAndNotReady) {
  struct Case {
    bool engaged, needsEnabled, installed;
    int checks;
  } cases[] = {
      {false, false, false, 0}, {false, true, false, 0}, {true, false, false, 1},
      {true, true, true, 1},    {true, false, true, 0},  {true, true, false, 1},
  };
  launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.engaged) + std::to_string(c.needsEnabled) + std::to_string(c.installed));
    probe.state = ProbeState{"x", c.installed, c.needsEnabled};
    // Sets the manager's known state from the probe first. The count is then reset, so only the
    // check caused by becoming active is counted.
    extensions->checkStatus();
    probe.calls = 0;
    extensions->hasUserEngaged = c.engaged;
    delegate->applicationDidBecomeActive();
    EXPECT_EQ(probe.calls, c.checks);
  }
}

}  // namespace
}  // namespace cw::test
