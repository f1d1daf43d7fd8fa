/*
 * Owns the notch-mode panel window, its teleprompter view and the frame source the view reads.
 * Construction wires the view, configures the window, subscribes to display selection and
 * throttled size changes, observes screens and places the panel once. Every trigger ends in
 * reposition, which sets the frame from the selected screen and then cuts the mask to the notch
 * outline at the window's actual size. Show and hide are fixed-length fades.
 */
#include "app/panels/qt/NotchPanelController.h"

#include <tuple>

#include "app/capture/panel/RecordingPanelActions.h"
#include "app/capture/qt/RecordingModelFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/NotchShape.h"
#include "app/panels/PanelPlacement.h"
#include "app/panels/qt/detail/PanelFades.h"
#include "app/panels/qt/detail/PanelMask.h"
#include "app/teleprompter/qt/NotchTeleprompterView.h"
#include "app/widgets/qt/PanelPainterPath.h"
#include "platform/ui/PanelWindow.h"

namespace cw {

NotchPanelController::NotchPanelController(const PanelServices& services, std::unique_ptr<PanelWindow> panel)
    : model_(services.model),
      mainQueue_(services.mainQueue),
      screens_(services.screens),
      frames_(std::make_unique<RecordingModelFrameSource>(services.recordingModel)),
      panel_(std::move(panel)) {
  view_ = new NotchTeleprompterView({model_, frames_.get(), services.clock, mainQueue_, services.fonts},
                                    NotchShape{kNotchTopCornerRadius, kNotchBottomCornerRadius});
  // The lambda captures the recording model, not this, so the double-click action does not depend
  // on the controller; the recording model must outlive the view.
  RecordingModel* recording = &services.recordingModel;
  view_->setOnEyelineDoubleClick([recording] { openFullPreview(*recording); });
  configurePanel();
  subscribe();
  observeScreenChanges();
  reposition();
}

NotchPanelController::~NotchPanelController() {
  screenObserver_.cancel();
  while (!cancellables_.empty()) cancellables_.pop_back();
}

void NotchPanelController::configurePanel() {
  panel_->setContent(view_);
  panel_->setMouseTracking(true);
  // Presses land on the view instead of passing to windows below.
  panel_->setClickThrough(false);
}

void NotchPanelController::subscribe() {
  // The display selection is not throttled, so a screen switch re-places the panel at once.
  model_.selectedDisplayID()
      .publisher()
      .receiveOn(mainQueue_)
      .sink([this](std::uint32_t) { reposition(); })
      .store(cancellables_);
  // A dragged size slider re-places the panel at most once a frame, ending at the last size.
  combineLatest(model_.notchPanelWidth().publisher(), model_.notchPanelHeight().publisher())
      .throttleLatest(mainQueue_, durationFromSeconds(kSizeThrottleSeconds))
      .sink([this](const std::tuple<double, double>&) { reposition(); })
      .store(cancellables_);
}

void NotchPanelController::observeScreenChanges() {
  screenObserver_ = screens_.screensChanged().sink([this](Unit) { reposition(); });
}

void NotchPanelController::reposition() {
  const std::optional<ScreenInfo> screen = model_.selectedScreen();
  // Without a selected screen the frame and mask stay as they were.
  if (!screen) return;
  panel_->setFrame(notchPanelFrame(*screen, model_.notchPanelWidth()(), model_.notchPanelHeight()()));
  // Without a compositor the see-through corners would draw black; the window's own size,
  // since its edges were rounded to whole pixels.
  const Rect f = panel_->frame();
  // The outline is built in window-local coordinates at origin 0,0, from the frame's width and
  // height.
  detail::maskToOutline(*panel_, toPainterPath(NotchShape{kNotchTopCornerRadius, kNotchBottomCornerRadius}.path(
                                     {0, 0, f.width, f.height})));
}

void NotchPanelController::show() { panel_->fadeIn(durationFromSeconds(detail::kNotchPanelFadeSeconds)); }

void NotchPanelController::hide() { panel_->fadeOut(durationFromSeconds(detail::kNotchPanelFadeSeconds)); }

}  // namespace cw
