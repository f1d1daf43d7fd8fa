#include "app/delegate/AppDelegate.h"

#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/settings/UpdateChecker.h"

namespace cw {

AppDelegate::AppDelegate(Services services, LaunchHooks hooks)
    : s_(services), hooks_(std::move(hooks)), self_(std::make_shared<AppDelegate*>(this)) {}

AppDelegate::~AppDelegate() = default;

template <class F>
std::function<void()> AppDelegate::weakly(F f) {
  std::weak_ptr<AppDelegate*> weak = self_;
  return [weak, f] {
    if (auto self = weak.lock()) f(**self);
  };
}

// ---------------------------------------------------------------- launch

void AppDelegate::applicationDidFinishLaunching() {
  // 1. Option held at launch resets the settings.
  if ((s_.modifierKeys.currentModifierFlags() & kOptionModifierFlag) != 0) s_.model.resetToDefaults();

  // 2. A launch that never reached "clean" may have crashed in the camera: keep eyeline off.
  // Only a stored Boolean counts; a number 0 is another type, like a text.
  if (auto stored = s_.prefs.object(kLaunchCleanKey)) {
    if (const bool* clean = stored->as<bool>(); clean && !*clean) s_.model.setEyelineEnabled(false);
  }

  // 3. Armed until 5 s have passed or the app quits normally.
  s_.prefs.setBool(kLaunchCleanKey, false);
  s_.mainQueue.postAfter(durationFromSeconds(kLaunchCleanDelaySeconds),
                         weakly([](AppDelegate& self) { self.markLaunchClean(); }));

  // 4-5.
  s_.recording.linkServices();
  s_.recording.observeExternalStream(weakly([](AppDelegate& self) { self.onExternalStreamStarted(); }),
                                     weakly([](AppDelegate& self) { self.onExternalStreamStopped(); }));

  // 6-9.
  teleprompterController_ = s_.panels.makeTeleprompterController();
  controlsController_ = s_.panels.makeControlsController();
  recordingController_ = s_.panels.makeRecordingController();
  notchController_ = s_.panels.makeNotchController();

  // 10-13. The subscriptions drop their first value: the launch applies the current one.
  applyNotchMode(s_.model.notchMode()());
  notchModeCancellable_ = observeModelFlag(s_.model.notchMode(), &AppDelegate::onNotchModeChanged);
  controlPanelsCancellable_ =
      observeModelFlag(s_.model.controlPanelsVisible(), &AppDelegate::onControlPanelsVisibleChanged);
  eyelineCancellable_ = observeModelFlag(s_.model.eyelineEnabled(), &AppDelegate::onEyelineEnabledChanged);
  if (s_.model.eyelineEnabled()()) {
    s_.mainQueue.postAfter(durationFromSeconds(kEyelineStartDelaySeconds),
                           weakly([](AppDelegate& self) { self.startEyelineIfEnabled(); }));
  }

  // 14.
  keyMonitor_ = s_.keyMonitors.installKeyMonitor();

  // 15. Posted on the main thread, so delivery is already on the main queue.
  std::weak_ptr<AppDelegate*> weak = self_;
  showSettingsObserver_ = s_.notifications.addObserver(kShowSettingsNotification, [weak](const Notification&) {
    if (auto self = weak.lock()) (*self)->showSettingsWindow();
  });

  // 16-19.
  if (hooks_.setupRemoteServer) hooks_.setupRemoteServer();
  if (hooks_.setupVoiceActivity) hooks_.setupVoiceActivity();
  if (hooks_.setupSpeechTracking) hooks_.setupSpeechTracking();
  if (hooks_.setupMIDIRouting) hooks_.setupMIDIRouting();

  // 20. Decided once: a later change of autoCheck schedules nothing.
  if (s_.updateChecker.autoCheck()()) {
    s_.mainQueue.postAfter(durationFromSeconds(kUpdateCheckDelaySeconds),
                           weakly([](AppDelegate& self) { self.runScheduledUpdateCheck(); }));
  }

  // 21.
  updateCancellable_ = s_.updateChecker.updateAvailable()
                           .publisher()
                           .filter([](bool v) { return v; })
                           .receiveOn(s_.mainQueue)
                           .sink([weak](bool) {
                             if (auto self = weak.lock()) (*self)->onUpdateAvailable();
                           });

  // What a macOS application learns by becoming active at launch: whether the virtual camera
  // is installed, which the recording panel's button needs. A task of its own, after the launch.
  s_.mainQueue.post(weakly([](AppDelegate& self) { self.s_.extensionManager.checkStatus(); }));
}

Cancellable AppDelegate::observeModelFlag(const Published<bool>& flag, void (AppDelegate::*handler)(bool)) {
  std::weak_ptr<AppDelegate*> weak = self_;
  return flag.publisher().dropFirst().receiveOn(s_.mainQueue).sink([weak, handler](bool v) {
    if (auto self = weak.lock()) ((*self)->*handler)(v);
  });
}

void AppDelegate::markLaunchClean() { s_.prefs.setBool(kLaunchCleanKey, true); }

// ---------------------------------------------------------------- panels

void AppDelegate::applyNotchMode(bool on) {
  // With no screen there is no housing: the floating panel keeps the script visible.
  auto screen = s_.model.selectedScreen();
  if (on && screen && screen->topInset > 0) {
    if (teleprompterController_) teleprompterController_->hide();
    if (notchController_) notchController_->show();
  } else {
    if (notchController_) notchController_->hide();
    if (teleprompterController_) teleprompterController_->show();
  }
  applyControlPanels(s_.model.controlPanelsVisible()());
}

void AppDelegate::applyControlPanels(bool visible) {
  if (visible) {
    if (controlsController_) controlsController_->show();
    if (recordingController_) recordingController_->show();
  } else {
    if (controlsController_) controlsController_->hide();
    if (recordingController_) recordingController_->hide();
  }
}

void AppDelegate::onNotchModeChanged(bool on) { applyNotchMode(on); }
void AppDelegate::onControlPanelsVisibleChanged(bool visible) { applyControlPanels(visible); }

// ---------------------------------------------------------------- eyeline and stream

void AppDelegate::onEyelineEnabledChanged(bool enabled) {
  if (enabled) {
    s_.recording.startEyeline();
  } else {
    s_.recording.setIsEyelineActive(false);
    s_.recording.stopSessionIfIdle();
  }
}

void AppDelegate::startEyelineIfEnabled() {
  if (s_.model.eyelineEnabled()()) s_.recording.startEyeline();
}

void AppDelegate::onExternalStreamStarted() {
  if (s_.recording.virtualCameraEnabled() && !s_.recording.isExpanded()) s_.recording.setIsExpanded(true);
}

// When the last reader of the virtual camera leaves, the camera light does not stay on for
// nobody.
void AppDelegate::onExternalStreamStopped() { s_.recording.stopSessionIfIdle(); }

// ---------------------------------------------------------------- settings window

void AppDelegate::showSettingsWindow() {
  if (!s_.settingsWindow.hasWindow()) {
    s_.settingsWindow.createWindow();
  } else {
    // The window shows the extension's state: bring it up to date first.
    s_.extensionManager.checkStatus();
  }
  s_.settingsWindow.present();
}

// ---------------------------------------------------------------- update

void AppDelegate::runScheduledUpdateCheck() { s_.updateChecker.checkForUpdates(); }

void AppDelegate::onUpdateAvailable() {
  if (hasShownUpdateAlert_) return;
  hasShownUpdateAlert_ = true;
  showUpdateAlert();
}

std::string AppDelegate::updateAlertMessage(const std::optional<std::string>& latestVersion) {
  return "cuewright " + latestVersion.value_or("a new version") + " is Available";
}

void AppDelegate::showUpdateAlert() {
  AlertRequest request{updateAlertMessage(s_.updateChecker.latestVersion()()), "", {"Download", "Dismiss"}};
  if (s_.alerts.runModal(request) != std::optional<std::size_t>(0)) return;
  // The opener reports its own failures.
  if (auto url = s_.updateChecker.downloadPageURL()) (void)s_.urls.open(*url);
}

// ---------------------------------------------------------------- activity and quit

void AppDelegate::applicationDidBecomeActive() {
  auto& ext = s_.extensionManager;
  if (ext.hasUserEngaged && (ext.needsCameraExtensionEnabled()() || !ext.isInstalled()())) ext.checkStatus();
}

void AppDelegate::applicationWillTerminate() {
  s_.prefs.setBool(kLaunchCleanKey, true);
  if (keyMonitor_) s_.keyMonitors.removeMonitor(*keyMonitor_);
  s_.voiceActivity.stopListening();
}

}  // namespace cw
