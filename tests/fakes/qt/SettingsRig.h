// The settings window's shared objects over fakes: a real teleprompter model, recording
// model, extension manager (over a probe the test sets), remote server (never started),
// update checker (whose requests nobody answers) and MIDI manager, on virtual time, with a
// private notification centre and a file picker the test answers.
#pragma once

#include <functional>
#include <memory>

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/control/MIDIManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/remote/TeleprompterRemoteServer.h"
#include "app/settings/UpdateChecker.h"
#include "app/settings/qt/SettingsServices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeMidiSource.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/FakeScriptFilePicker.h"
#include "tests/fakes/FakeWallClock.h"
#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {

class SilentHttpsClient final : public HttpsClient {
 public:
  void get(HttpsRequest, std::function<void(HttpsResponse)>) override {}
};

struct SettingsRig {
  std::unique_ptr<Preferences> prefs;
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  VirtualScheduler main;
  VirtualScheduler processing;
  FakeWallClock wall;
  FakeCaptureDevices devices;
  FakeCaptureAccess access;
  FakeCaptureSession session;
  FakeMovieRecorder recorder;
  FakeSaveFolder folder;
  FakeExtensionProbe probe;
  FakeExtensionRequests requests;
  SilentHttpsClient https;
  NotificationCenter notifications;
  FakeScriptFilePicker picker;
  std::unique_ptr<TeleprompterModel> model;
  std::unique_ptr<RecordingModel> recordingModel;
  std::unique_ptr<ExtensionManager> extensionManager;
  std::unique_ptr<TeleprompterRemoteServer> remoteServer;
  std::unique_ptr<UpdateChecker> updateChecker;
  std::shared_ptr<MIDIManager> midiManager;

  // In memory unless a store is given (a file, for tests that read it back).
  explicit SettingsRig(std::unique_ptr<Preferences> store = Preferences::inMemory()) : prefs(std::move(store)) {
    qtApp();
    screens.screenList = {FakeScreenProvider::plain(1440, 900)};
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
    recordingModel = std::make_unique<RecordingModel>(
        RecordingModel::Services{*prefs, main, processing, wall, devices, access, session, recorder, folder,
                                 "/tmp/cw-settings-rec", std::make_unique<VideoProcessor>()});
    extensionManager = std::make_unique<ExtensionManager>(ExtensionManager::Services{main, probe, requests, nullptr});
    remoteServer = std::make_unique<TeleprompterRemoteServer>(main, 0);
    updateChecker = std::make_unique<UpdateChecker>(*prefs, https, main, wall);
    midiManager = MIDIManager::create(main, std::make_unique<FakeMidiSource>(std::make_shared<FakeMidiSource::Probe>()));
  }

  [[nodiscard]] SettingsServices services() {
    return SettingsServices{*model,          *recordingModel, *extensionManager, *remoteServer,
                            *updateChecker, *midiManager,    notifications,     picker};
  }
  void settle() { main.runUntilIdle(); }
};

}  // namespace cw::test
