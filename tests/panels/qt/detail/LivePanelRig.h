// The panel controllers' services on the Qt main queue and real screens (a simulated 200 x 32
// housing), over a real teleprompter model and a real recording model with capture fakes
// behind it: what the checks on a real X server share.
#pragma once

#include <memory>
#include <string>

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/qt/PanelServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/ui/QtMainQueue.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/SimulatedHousing.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/ScratchFolder.h"

namespace cw::test {

struct LivePanelRig {
  // `scratchName`: the folder where recordings would be written first, one per suite.
  explicit LivePanelRig(const std::string& scratchName) : scratch(scratchName) {}

  [[nodiscard]] PanelServices services() {
    return {*model, *recording, extensions, enhancement, screens, main, clock, fonts, center};
  }

  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  QtMainQueue main;
  SteadyClock clock;  // the main queue's own
  QtScreenProvider screens{SimulatedHousing{200, 32}};
  FakeFontLookup fonts;
  NotificationCenter center;
  VirtualScheduler processing;
  FakeWallClock wall;
  FakeCaptureDevices devices;
  FakeCaptureAccess access;
  FakeCaptureSession session;
  FakeMovieRecorder recorder;
  FakeSaveFolder folder;
  FakeExtensionProbe probe;
  FakeExtensionRequests requests;
  ExtensionManager extensions{{main, probe, requests, nullptr}};
  CameraEnhancementModel enhancement{*prefs};
  std::unique_ptr<TeleprompterModel> model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
  ScratchFolder scratch;
  std::unique_ptr<RecordingModel> recording = std::make_unique<RecordingModel>(RecordingModel::Services{
      *prefs, main, processing, wall, devices, access, session, recorder, folder, scratch.path() / "recordings", nullptr});
};

}  // namespace cw::test
