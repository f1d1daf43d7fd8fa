/*
 * Owns the floating controls panel window and keeps it beside the teleprompter. Construction
 * builds the view, subscribes to panel size, notch mode and display selection, observes screen
 * changes and places the panel once. Every trigger ends in positionPanel, which recomputes the
 * frame from the selected screen and renews the flared mask. Model changes hop to the main queue;
 * screen changes call positionPanel directly.
 */
#include "app/panels/qt/ControlsPanelController.h"

#include <tuple>

#include "app/model/TeleprompterModel.h"
#include "app/panels/ControlsPanelModel.h"
#include "app/panels/PanelPlacement.h"
#include "app/panels/qt/ControlsPanelView.h"
#include "app/panels/qt/detail/PanelFades.h"
#include "app/panels/qt/detail/PanelMask.h"
#include "platform/ui/PanelWindow.h"

namespace cw {

ControlsPanelController::ControlsPanelController(const PanelServices& services, std::unique_ptr<PanelWindow> panel)
    : model_(services.model), mainQueue_(services.mainQueue), screens_(services.screens), panel_(std::move(panel)) {
  configurePanel(services);
  observeModel();
  observeScreenChanges();
  positionPanel();
}

ControlsPanelController::~ControlsPanelController() {
  // Ends every subscription before any member is destroyed, because each callback captures this
  // and uses panel_.
  screenObserver_.cancel();
  while (!cancellables_.empty()) cancellables_.pop_back();
}

void ControlsPanelController::configurePanel(const PanelServices& services) {
  // The view gets the same flared shape that positionPanel masks with, so the painted outline and
  // the clickable area coincide.
  view_ = new ControlsPanelView(model_, FlaredPanelShape{kControlsPanelBottomRadius}, mainQueue_, services.notifications);
  panel_->setContent(view_);
}

void ControlsPanelController::observeModel() {
  // Height and notch mode do not enter controlsPanelFrame, but a change in any of the three
  // re-places the panel; the delivered values are ignored and re-read from the model.
  combineLatest(model_.notchPanelWidth().publisher(), model_.notchPanelHeight().publisher(),
                model_.notchMode().publisher())
      .receiveOn(mainQueue_)
      .sink([this](const std::tuple<double, double, bool>&) { positionPanel(); })
      .store(cancellables_);
  model_.selectedDisplayID()
      .publisher()
      .receiveOn(mainQueue_)
      .sink([this](std::uint32_t) { positionPanel(); })
      .store(cancellables_);
}

void ControlsPanelController::observeScreenChanges() {
  screenObserver_ = screens_.screensChanged().sink([this](Unit) { positionPanel(); });
}

void ControlsPanelController::positionPanel() {
  const std::optional<ScreenInfo> screen = model_.selectedScreen();
  // Without a selected screen the panel keeps its previous frame and mask.
  if (!screen) return;
  panel_->setFrame(controlsPanelFrame(*screen, model_.notchPanelWidth()()));
  // The mask is cut after setFrame, so it fits the new size.
  detail::maskToFlaredShape(*panel_, FlaredPanelShape{kControlsPanelBottomRadius});
}

void ControlsPanelController::show() { detail::showFloatingPanel(*panel_); }

void ControlsPanelController::hide() { detail::hideFloatingPanel(*panel_); }

}  // namespace cw
