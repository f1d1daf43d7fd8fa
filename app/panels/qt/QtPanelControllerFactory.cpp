/*
 * Builds each of the four panel controllers over a new panel window and hands each the shared
 * services. Every window starts at the origin with a first size, and the controller's constructor
 * places it. The notch panel is an overlay window; the other three are floating ones.
 */
#include "app/panels/qt/QtPanelControllerFactory.h"

#include "app/model/TeleprompterModel.h"
#include "app/panels/FlaredPanelShape.h"
#include "app/panels/PanelPlacement.h"
#include "app/panels/qt/ControlsPanelController.h"
#include "app/panels/qt/NotchPanelController.h"
#include "app/panels/qt/RecordingPanelController.h"
#include "app/panels/qt/TeleprompterPanelController.h"
#include "platform/ui/PanelWindow.h"

namespace cw {
namespace {

// Panels start with their first sizes; placement moves them at once.
std::unique_ptr<PanelWindow> makePanel(PanelWindow::Kind kind, Scheduler& mainQueue, double width, double height) {
  auto panel = std::make_unique<PanelWindow>(kind, mainQueue);
  // The origin is arbitrary: each controller's constructor moves the window as soon as a screen is
  // selected.
  panel->setFrame({0, 0, width, height});
  return panel;
}

constexpr double kTeleprompterPanelInitialHeight = 120;  // points

}  // namespace

QtPanelControllerFactory::QtPanelControllerFactory(PanelServices services, RecordingPanelContent recordingContent)
    : services_(services), recordingContent_(std::move(recordingContent)) {}

QtPanelControllerFactory::~QtPanelControllerFactory() = default;

std::unique_ptr<PanelController> QtPanelControllerFactory::makeTeleprompterController() {
  // The outline adds one flare on each side, so the window is the notch width plus twice the
  // flare. The second call operator reads the property's current value.
  return std::make_unique<TeleprompterPanelController>(
      services_, makePanel(PanelWindow::Kind::floating, services_.mainQueue,
                           services_.model.notchPanelWidth()() + 2 * kFlaredPanelFlare, kTeleprompterPanelInitialHeight));
}

std::unique_ptr<PanelController> QtPanelControllerFactory::makeControlsController() {
  return std::make_unique<ControlsPanelController>(
      services_, makePanel(PanelWindow::Kind::floating, services_.mainQueue, kSidePanelWidth, kSidePanelHeight));
}

std::unique_ptr<PanelController> QtPanelControllerFactory::makeRecordingController() {
  // recordingContent_ goes to every recording controller made, so each one gets the same view
  // makers.
  return std::make_unique<RecordingPanelController>(
      services_, makePanel(PanelWindow::Kind::floating, services_.mainQueue, kSidePanelWidth, kSidePanelHeight),
      recordingContent_);
}

std::unique_ptr<PanelController> QtPanelControllerFactory::makeNotchController() {
  return std::make_unique<NotchPanelController>(
      services_, makePanel(PanelWindow::Kind::overlay, services_.mainQueue, services_.model.notchPanelWidth()(),
                           services_.model.notchPanelHeight()()));
}

}  // namespace cw
