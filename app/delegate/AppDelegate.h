// AppDelegate: owns the panel controllers and the launch-time wiring, reacts to becoming
// active and to quitting, opens the settings window and announces a newer version once per
// run. The long-lived services are built by the caller, in the order the delegate's fields
// list them, and handed in; construction wires nothing.
//
//   AppDelegate delegate(services, hooks);
//   delegate.applicationDidFinishLaunching();   // once the main loop runs
//   ...
//   delegate.applicationWillTerminate();        // normal quit, SIGTERM and SIGINT included
//
// Main thread only. Every scheduled item, callback and subscription holds the delegate
// weakly and does nothing once it is gone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/delegate/AlertPresenter.h"
#include "app/delegate/KeyMonitorInstaller.h"
#include "app/delegate/ModifierKeyQuery.h"
#include "app/delegate/PanelController.h"
#include "app/delegate/PanelControllerFactory.h"
#include "app/delegate/RecordingControl.h"
#include "app/delegate/SettingsRequests.h"
#include "app/delegate/SettingsWindowHost.h"
#include "app/delegate/URLOpener.h"
#include "app/delegate/VoiceActivityControl.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Scheduler.h"

namespace cw {

class ExtensionManager;
class TeleprompterModel;
class UpdateChecker;

inline constexpr const char* kLaunchCleanKey = "cw.launchClean";
inline constexpr double kLaunchCleanDelaySeconds = 5.0;
inline constexpr double kEyelineStartDelaySeconds = 0.5;
inline constexpr double kUpdateCheckDelaySeconds = 3.0;

class AppDelegate {
 public:
  struct Services {
    Preferences& prefs;
    Scheduler& mainQueue;
    NotificationCenter& notifications;
    TeleprompterModel& model;
    RecordingControl& recording;
    ExtensionManager& extensionManager;
    UpdateChecker& updateChecker;
    VoiceActivityControl& voiceActivity;
    PanelControllerFactory& panels;
    SettingsWindowHost& settingsWindow;
    AlertRequestPresenter& alerts;
    URLOpener& urls;
    KeyMonitorInstaller& keyMonitors;
    const ModifierKeyQuery& modifierKeys;
  };

  // Wiring that the command routing, the remote and hands-free modes supply; each runs at
  // its place in the launch sequence. Empty ones are skipped.
  struct LaunchHooks {
    std::function<void()> setupRemoteServer;
    std::function<void()> setupVoiceActivity;
    std::function<void()> setupSpeechTracking;
    std::function<void()> setupMIDIRouting;  // sets the MIDI manager's note callback
  };

  AppDelegate(Services services, LaunchHooks hooks = {});
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // ---- Life cycle ----
  void applicationDidFinishLaunching();
  void applicationDidBecomeActive();
  void applicationWillTerminate();
  [[nodiscard]] static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

  // ---- Operations ----
  void showSettingsWindow();
  void applyNotchMode(bool on);

  // ---- Read-outs ----
  [[nodiscard]] PanelController* teleprompterController() const { return teleprompterController_.get(); }
  [[nodiscard]] PanelController* controlsController() const { return controlsController_.get(); }
  [[nodiscard]] PanelController* recordingController() const { return recordingController_.get(); }
  [[nodiscard]] PanelController* notchController() const { return notchController_.get(); }
  [[nodiscard]] std::optional<KeyMonitorToken> keyMonitor() const { return keyMonitor_; }
  [[nodiscard]] bool hasShownUpdateAlert() const { return hasShownUpdateAlert_; }

  // The version text of the update alert: "cuewright " + version + " is Available".
  [[nodiscard]] static std::string updateAlertMessage(const std::optional<std::string>& latestVersion);

 private:
  template <class F>
  std::function<void()> weakly(F f);

  Cancellable observeModelFlag(const Published<bool>& flag, void (AppDelegate::*handler)(bool));
  void onNotchModeChanged(bool on);
  void onControlPanelsVisibleChanged(bool visible);
  void onEyelineEnabledChanged(bool enabled);
  void startEyelineIfEnabled();
  void onExternalStreamStarted();
  void onExternalStreamStopped();
  void markLaunchClean();
  void runScheduledUpdateCheck();
  void onUpdateAvailable();
  void showUpdateAlert();
  void applyControlPanels(bool visible);

  Services s_;
  LaunchHooks hooks_;
  std::unique_ptr<PanelController> teleprompterController_;
  std::unique_ptr<PanelController> controlsController_;
  std::unique_ptr<PanelController> recordingController_;
  std::unique_ptr<PanelController> notchController_;
  std::optional<KeyMonitorToken> keyMonitor_;
  Cancellable notchModeCancellable_;
  Cancellable controlPanelsCancellable_;
  Cancellable eyelineCancellable_;
  Cancellable updateCancellable_;
  Cancellable showSettingsObserver_;
  bool hasShownUpdateAlert_ = false;
  // Closures hold this weakly; it goes first when the delegate does.
  std::shared_ptr<AppDelegate*> self_;
};

}  // namespace cw
