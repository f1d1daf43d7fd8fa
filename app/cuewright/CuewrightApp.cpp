#include "app/cuewright/CuewrightApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/capture/CaptureSessionController.h"
#include "app/capture/RecordingModel.h"
#include "app/capture/RecordingQuitWait.h"
#include "app/capture/devices/SystemCaptureDevices.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "app/capture/panel/qt/RecordingPanelViews.h"
#include "app/capture/recording/FileSystemSaveFolder.h"
#include "app/capture/recording/MovieFileRecorder.h"
#include "app/capture/recording/PrivateRecordingFolder.h"
#include "app/capture/recording/UserVideosFolder.h"
#include "app/capture/recording/qt/QtFolderPicker.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"
#include "app/control/CommandRouter.h"
#include "app/control/MIDIManager.h"
#include "app/control/qt/QtKeyMonitorInstaller.h"
#include "app/cuewright/DelegatePlatformAdapters.h"
#include "app/cuewright/RemoteLoopback.h"
#include "app/cuewright/VirtualCameraParts.h"
#include "app/cuewright/WorkspaceFileBrowser.h"
#include "app/delegate/AppDelegate.h"
#include "app/delegate/RecordingModelActions.h"
#include "app/delegate/RecordingModelControl.h"
#include "app/delegate/qt/MenuBarMenu.h"
#include "app/delegate/qt/SettingsWindowController.h"
#include "app/handsfree/HandsFreeWiring.h"
#include "app/handsfree/SpeechTracker.h"
#include "app/handsfree/VoiceActivityDetector.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/qt/QtPanelControllerFactory.h"
#include "app/remote/RemoteControlWiring.h"
#include "app/remote/TeleprompterRemoteServer.h"
#include "app/settings/UpdateChecker.h"
#include "app/settings/qt/ContentView.h"
#include "app/settings/qt/QtScriptFilePicker.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FontLookup.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/AlsaMidiSource.h"
#include "platform/media/CameraBackendFromEnvironment.h"
#include "platform/media/CaptureAccessBroker.h"
#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/LazySpeechRecognizer.h"
#include "platform/media/LinuxPermissionProvider.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/PocketSphinxRecognizer.h"
#include "platform/media/PulseAudioInput.h"
#include "platform/media/PulseAudioMicrophones.h"
#include "platform/media/SyntheticCameraSetup.h"
#include "platform/net/QtHttpsClient.h"
#include "platform/ui/KeyPressFilter.h"
#include "platform/ui/QtAlertPresenter.h"
#include "platform/ui/QtMainQueue.h"
#include "platform/ui/QtModifierKeys.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWorkspace.h"
#include "platform/ui/SimulatedHousing.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/TrayMenu.h"

namespace cw {

namespace {

const Logger& appLog() {
  static const Logger log(kAppLogSubsystem, "App");
  return log;
}

std::unique_ptr<TerminationSignals> makeTerminationSignals(std::function<void()> quit) {
  try {
    return std::make_unique<TerminationSignals>(std::move(quit));
  } catch (const std::exception& e) {
    appLog().error(std::string("SIGTERM and SIGINT end the process without the quit steps: ") + e.what());
    return nullptr;
  }
}

// The model loads on its own queue when speech tracking first needs it; a missing model is
// reported at start, as before.
std::shared_ptr<LazySpeechRecognizer> makeSpeechRecognizer(Scheduler& loading, Scheduler& main) {
  const std::string missing = PocketSphinxRecognizer::missingModelFile();
  if (!missing.empty()) Logger(kAppLogSubsystem, "SpeechRecognizer").error(missing);
  return std::make_shared<LazySpeechRecognizer>(loading, main, missing.empty(),
                                                [] { return std::make_shared<PocketSphinxRecognizer>(); });
}

// The private folder recordings are written in; each recording makes it ready, and refuses
// to start when it cannot be used.
std::filesystem::path recordingFolder(const std::filesystem::path& home) {
  std::filesystem::path folder = privateRecordingFolder(std::getenv("XDG_CACHE_HOME"), home);
  if (folder.empty())
    Logger(kAppLogSubsystem, "Recording").error("No folder for recordings: neither XDG_CACHE_HOME nor a home folder");
  return folder;
}

std::filesystem::path defaultSaveFolder(const std::filesystem::path& home) {
  return home.empty() ? std::filesystem::path() : userVideosFolder(home) / "cuewright";
}

}  // namespace

// Declaration order is construction order: the platform first, then the services in the
// delegate's order, then what wires them; destruction runs the other way.
struct CuewrightApp::Parts {
  // ---- Platform ----
  std::unique_ptr<Preferences> prefs = Preferences::openFile(Preferences::defaultPath());
  QtMainQueue main;
  SteadyClock clock;
  SystemWallClock wallClock;
  QtScreenProvider screens{SimulatedHousing::fromEnvironment()};
  std::unique_ptr<FontLookup> fonts = makeFontconfigLookup();
  NotificationCenter& notifications = NotificationCenter::defaultCenter();
  SerialQueue videoProcessing{"com.cuewright.videoProcessing"};
  // Cameras: V4L2, or synthetic ones when CUEWRIGHT_CAMERA asks; microphones: PulseAudio.
  std::unique_ptr<CameraBackend> cameraBackend = makeCameraBackend(std::getenv(kCameraEnvironmentVariable));
  PulseAudioMicrophones microphoneBackend;
  SystemCaptureDevices captureDevices{*cameraBackend, microphoneBackend};
  CaptureAccessBroker captureAccess{[&cameras = *cameraBackend] { return cameras.probeAccess(); },
                                    [&mics = microphoneBackend] { return mics.probeAccess(); }};
  // The session queue goes before the session and the devices it uses, so no block outlives them.
  MediaCaptureSession mediaSession;
  SerialQueue captureSessionQueue{"com.cuewright.captureSession"};
  CaptureSessionController captureSession{
      {captureSessionQueue, videoProcessing, mediaSession, *cameraBackend, microphoneBackend}};
  QtHttpsClient https;
  PulseAudioInput audioInput;
  SerialQueue speechModelLoading{"com.cuewright.speechModel"};
  std::shared_ptr<LazySpeechRecognizer> recognizer = makeSpeechRecognizer(speechModelLoading, main);
  LinuxPermissionProvider permissions;
  QtAlertPresenter qtAlerts;
  QtWorkspace workspace;
  QtModifierKeys modifierKeys;
  // Recordings: written in a private folder, then moved into the save folder.
  std::filesystem::path home = userHomeFolder();
  QtFolderPicker folderPicker;
  WorkspaceFileBrowser fileBrowser{workspace};
  FileSystemSaveFolder saveFolder{{*prefs, folderPicker, fileBrowser, home, defaultSaveFolder(home)}};
  FfmpegMovieWriterMaker movieWriters;
  // After the writers it makes, so no setup outlives them.
  SerialQueue movieWriterSetup{"com.cuewright.movieWriterSetup"};
  MovieFileRecorder recorder{videoProcessing, movieWriterSetup, movieWriters};

  // ---- The delegate's services, in its order ----
  TeleprompterModel model{*prefs, screens, *fonts, main};
  CameraEnhancementModel enhancementModel{*prefs};
  RecordingModel recordingModel{RecordingModel::Services{
      *prefs, main, videoProcessing, wallClock, captureDevices, captureAccess, captureSession, recorder, saveFolder,
      recordingFolder(home), std::make_unique<VideoProcessor>()}};
  RecordingQuitWait quitWait{recordingModel, main};
  VirtualCameraParts virtualCamera{
      main, [this] { return recordingModel.permissionStatus()() == RecordingModel::PermissionStatus::granted; },
      [this] {
        std::vector<std::string> names;
        for (const auto& d : captureDevices.videoDevices()) names.push_back(d.localizedName);
        return names;
      }};
  // The virtual camera's device is listed with the others while the parts above exist.
  struct ListedSource {
    SystemCaptureDevices& devices;
    CaptureDeviceSource& source;
    ListedSource(SystemCaptureDevices& d, CaptureDeviceSource& s) : devices(d), source(s) { devices.addSource(source); }
    ~ListedSource() { devices.removeSource(source); }
    ListedSource(const ListedSource&) = delete;
    ListedSource& operator=(const ListedSource&) = delete;
  } virtualCameraListed{captureDevices, *virtualCamera.devices};
  // After the parts its blocks use, so it has ended before they go.
  SerialQueue sinkConnection{"com.cuewright.sinkConnection"};
  // The status tool runs here, never on the main thread; it ends before the probe goes.
  SerialQueue extensionStatus{"com.cuewright.extensionStatus"};
  ExtensionManager extensionManager{{main, *virtualCamera.probe, *virtualCamera.requests,
                                     [this](const std::string& url) { return workspace.openURL(url); },
                                     &extensionStatus}};
  SinkStreamConnector sinkStreamConnector{main, sinkConnection, virtualCamera.channel, *virtualCamera.system};
  RemoteLoopback remoteLoopback = RemoteLoopback::fromEnvironment();
  TeleprompterRemoteServer remoteServer{main, remoteLoopback.port(static_cast<std::uint16_t>(kRemotePort)),
                                        remoteLoopback.options()};
  UpdateChecker updateChecker{*prefs, https, main, wallClock};
  VoiceActivityDetector vad{audioInput, main};
  SpeechTracker speechTracker{recognizer, permissions, main};
  std::shared_ptr<MIDIManager> midiManager = MIDIManager::create(main, std::make_unique<AlsaMidiSource>());
  // The window's content is made with the window, once every service exists.
  QtScriptFilePicker scriptFilePicker{[this] { return settingsWindow.window(); }};
  SettingsWindowController settingsWindow{main, [this]() -> QWidget* {
    return new ContentView(SettingsServices{model, recordingModel, extensionManager, remoteServer, updateChecker,
                                            *midiManager, notifications, scriptFilePicker});
  }};

  // ---- Wiring ----
  RecordingModelActions recordingActions{recordingModel};
  std::shared_ptr<CommandRouter> router =
      std::make_shared<CommandRouter>(model, recordingActions, [] { return KeyPressFilter::textInputHasFocus(); });
  RemoteControlWiring remoteWiring{main, model, recordingActions, remoteServer};
  HandsFreeWiring handsFree{{model, recordingModel.selectedMicID(), vad, speechTracker, permissions, main}};
  RecordingModelControl recordingControl{recordingModel, enhancementModel, sinkStreamConnector};
  DetectorStop detectorStop{vad};
  PlatformAlertRequests alerts{qtAlerts};
  WorkspaceURLOpener urls{workspace};
  OptionKeyQuery optionKey{modifierKeys};
  QtKeyMonitorInstaller keyMonitors{router};
  QtPanelControllerFactory panels{
      PanelServices{model, recordingModel, extensionManager, enhancementModel, screens, main, clock, *fonts, notifications},
      recordingPanelViews({recordingModel, model, extensionManager, enhancementModel, main, notifications,
                           [this] { recordingModel.openSaveDirectory(); }})};
  std::unique_ptr<AppDelegate> delegate;

  // ---- Shell ----
  std::unique_ptr<TrayMenu> tray;
  std::unique_ptr<MenuBarMenu> menu;
  std::unique_ptr<TerminationSignals> terminationSignals;
};

CuewrightApp::CuewrightApp() : p_(std::make_unique<Parts>()) {
  Logger(kAppLogSubsystem, "Capture").info("cameras: " + p_->cameraBackend->name() + ", microphones: PulseAudio");
  Parts& p = *p_;
  p.captureSession.setSampleSink(p.recordingModel.sampleSink());

  AppDelegate::LaunchHooks hooks;
  hooks.setupRemoteServer = [&p] { p.remoteWiring.setupRemoteServer(); };
  hooks.setupVoiceActivity = [&p] { p.handsFree.setupVoiceActivity(); };
  hooks.setupSpeechTracking = [&p] { p.handsFree.setupSpeechTracking(); };
  hooks.setupMIDIRouting = [&p] {
    std::weak_ptr<CommandRouter> weak = p.router;
    p.midiManager->onNoteReceived = [weak](std::uint8_t note) {
      if (auto router = weak.lock()) router->onMIDINote(note);
    };
  };
  p.delegate = std::make_unique<AppDelegate>(
      AppDelegate::Services{*p.prefs, p.main, p.notifications, p.model, p.recordingControl, p.extensionManager,
                            p.updateChecker, p.detectorStop, p.panels, p.settingsWindow, p.alerts, p.urls,
                            p.keyMonitors, p.optionKey},
      std::move(hooks));

  // Quitting from the menu, from a signal or from the session all pass here first.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] { willTerminateOnce(); });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [this](Qt::ApplicationState state) {
    if (launched_ && !terminated_ && state == Qt::ApplicationActive) p_->delegate->applicationDidBecomeActive();
  });
  // A signal quits as the menu does; a second one joins the quit under way.
  p.terminationSignals = makeTerminationSignals([this] { quit(); });
}

CuewrightApp::~CuewrightApp() {
  // The camera stops and the queues run dry before the objects their work uses go.
  p_->captureSession.stop();
  p_->captureSessionQueue.sync();
  p_->videoProcessing.sync();
}

void CuewrightApp::launchWhenLoopRuns() {
  p_->main.post([this] { launch(); });
}

void CuewrightApp::launch() {
  if (launched_ || terminated_) return;
  launched_ = true;
  Parts& p = *p_;
  p.delegate->applicationDidFinishLaunching();

  p.tray = std::make_unique<TrayMenu>(menuBarIcon(), QString::fromUtf8(kMenuBarTitle));
  AppDelegate* delegate = p.delegate.get();
  p.menu = std::make_unique<MenuBarMenu>(
      p.tray->menu(), MenuBarMenu::Services{p.model, p.updateChecker, p.main, p.notifications, p.urls,
                                            [delegate] { delegate->showSettingsWindow(); }, [this] { quit(); }});
  // Without a tray the menu opens from the panels' context menu.
  for (QWidget* w : QApplication::topLevelWidgets()) p.tray->addFallbackHost(*w);
}

void CuewrightApp::comeForward() {
  if (!launched_ || terminated_) return;
  appLog().info("Another start of cuewright: coming forward");
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->raise();
  p_->delegate->applicationDidBecomeActive();
}

void CuewrightApp::quit() {
  // A quit under way (a second signal, Quit again from the menu) is joined, never cut short.
  if (quitting_ || terminated_) return;
  quitting_ = true;
  // The loop goes on while the recording is saved; commands then start no new one.
  p_->quitWait.request([this](bool) {
    willTerminateOnce();
    QCoreApplication::exit(0);
  });
}

void CuewrightApp::willTerminateOnce() {
  if (terminated_) return;
  terminated_ = true;
  // From here to the end a signal joins this quit, even once the handlers are gone.
  if (p_->terminationSignals) p_->terminationSignals->noteQuitBegun();
  // Before launch nothing was armed or installed: there is nothing to undo.
  if (!launched_) return;
  finishRecordingBeforeQuit();
  p_->delegate->applicationWillTerminate();
}

void CuewrightApp::finishRecordingBeforeQuit() {
  // After quit() this returns at once; a loop that ended another way waits here.
  RecordingQuitWait& quitWait = p_->quitWait;
  bool settled = false;
  QEventLoop wait;
  quitWait.request([&](bool) {
    settled = true;
    wait.quit();
  });
  if (!settled) wait.exec();
}

void CuewrightApp::finish() {
  willTerminateOnce();
  if (!p_->prefs->flush()) appLog().error("the last preferences write failed");
}

}  // namespace cw
