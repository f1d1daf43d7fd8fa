// The panel controllers' services over a real teleprompter model and a real recording model
// (capture fakes behind it) on one virtual main queue, with fake screens and fonts.
#pragma once

#include <memory>

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/panels/qt/PanelServices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PanelWindow.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {

// Auxiliary top areas ending at 740 and starting at 860: the housing is centred at 800.
[[nodiscard]] inline ScreenInfo housingScreen(std::uint32_t id = 1) {
  return FakeScreenProvider::withHousing(1600, 1000, 120, 32, id);
}

struct PanelRig : ShellRig {
  VirtualScheduler processing;
  FakeWallClock wall;
  FakeCaptureDevices devices;
  FakeCaptureAccess access;
  FakeCaptureSession session;
  FakeMovieRecorder recorder;
  FakeSaveFolder folder;
  FakeExtensionProbe probe;
  FakeExtensionRequests requests;
  NotificationCenter center;
  ScratchFolder scratch{"cw-rec-panels"};  // where recordings would be written first
  std::unique_ptr<RecordingModel> recording;
  std::unique_ptr<ExtensionManager> extensions;
  std::unique_ptr<CameraEnhancementModel> enhancement;

  explicit PanelRig(ScreenInfo screen = housingScreen()) : ShellRig(std::move(screen)) {
    recording = std::make_unique<RecordingModel>(RecordingModel::Services{
        *prefs, main, processing, wall, devices, access, session, recorder, folder, scratch.path() / "recordings", nullptr});
    extensions = std::make_unique<ExtensionManager>(ExtensionManager::Services{main, probe, requests, nullptr});
    enhancement = std::make_unique<CameraEnhancementModel>(*prefs);
  }

  [[nodiscard]] PanelServices panelServices() {
    return {*model, *recording, *extensions, *enhancement, screens, main, main, fonts, center};
  }
  [[nodiscard]] std::unique_ptr<PanelWindow> floatingPanel() {
    return std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main);
  }
  [[nodiscard]] std::unique_ptr<PanelWindow> overlayPanel() {
    return std::make_unique<PanelWindow>(PanelWindow::Kind::overlay, main);
  }
  // Answers the access questions as a user would: camera, then microphone.
  void answerAccess(bool granted) {
    recording->requestCaptureAccess([](bool) {});
    settle();
    access.answer(granted);
    settle();
    if (granted) access.answer(true);
    settle();
  }
  // The status tool lists the camera extension as registered and enabled.
  void installExtension() {
    probe.listExtension("activated enabled");
    extensions->checkStatus();
    settle();
  }
  // Sets both sizes and lets the deliveries arrive.
  void setPanelSize(double width, double height) {
    model->setNotchPanelWidth(width);
    model->setNotchPanelHeight(height);
    settle();
  }
};

}  // namespace cw::test
