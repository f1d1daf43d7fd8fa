/*
 * Builds the four panel controllers. Each gets the shared services and a new PanelWindow whose
 * size comes from constants or from the model's notch size as it reads at the moment of the call.
 * The teleprompter, controls and recording panels are floating windows, and the notch panel is an
 * overlay. Only the recording controller also receives the content stored at construction.
 */
#include "app/shell/QtPanelControllerFactory.h"

#include "app/delegate/PanelPlacement.h"
#include "app/model/TeleprompterModel.h"
#include "app/shell/ControlsPanelController.h"
#include "app/shell/NotchPanelController.h"
#include "app/shell/RecordingPanelController.h"
#include "app/shell/TeleprompterPanelController.h"
#include "platform/ui/PanelWindow.h"

namespace cw {
namespace {

// Panels start with their first sizes; placement moves them at once.
std::unique_ptr<PanelWindow> makePanel(PanelWindow::Kind kind, Scheduler& mainQueue, double width, double height) {
  auto panel = std::make_unique<PanelWindow>(kind, mainQueue);
  // The origin is left at (0, 0); only the width and height are meaningful here.
  panel->setFrame({0, 0, width, height});
  return panel;
}

constexpr double kTeleprompterPanelInitialHeight = 120;  // points

}  // namespace

QtPanelControllerFactory::QtPanelControllerFactory(PanelServices services, RecordingPanelContent recordingContent)
    : services_(services), recordingContent_(std::move(recordingContent)) {}

QtPanelControllerFactory::~QtPanelControllerFactory() = default;

std::unique_ptr<PanelController> QtPanelControllerFactory::makeTeleprompterController() {
  // The width is the notch width plus one flare on each side. The height starts at the fixed 120
  // points.
  return std::make_unique<TeleprompterPanelController>(
      services_, makePanel(PanelWindow::Kind::floating, services_.mainQueue,
                           services_.model.notchPanelWidth()() + 2 * kPanelFlare, kTeleprompterPanelInitialHeight));
}

std::unique_ptr<PanelController> QtPanelControllerFactory::makeControlsController() {
  return std::make_unique<ControlsPanelController>(
      services_, makePanel(PanelWindow::Kind::floating, services_.mainQueue, kSidePanelWidth, kSidePanelHeight));
}

std::unique_ptr<PanelController> QtPanelControllerFactory::makeRecordingController() {
  // Every recording controller made by this factory is handed the same stored recordingContent_.
  return std::make_unique<RecordingPanelController>(
      services_, makePanel(PanelWindow::Kind::floating, services_.mainQueue, kSidePanelWidth, kSidePanelHeight),
      recordingContent_);
}

std::unique_ptr<PanelController> QtPanelControllerFactory::makeNotchController() {
  // Both sizes are read once, here. Later model changes are not applied by the factory.
  return std::make_unique<NotchPanelController>(
      services_, makePanel(PanelWindow::Kind::overlay, services_.mainQueue, services_.model.notchPanelWidth()(),
                           services_.model.notchPanelHeight()()));
}

}  // namespace cw
