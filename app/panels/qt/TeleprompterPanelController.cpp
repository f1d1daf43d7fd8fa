/*
 * Hosts the teleprompter view in an outlined content inside the floating panel, and keeps the
 * panel's frame, mask, border and click-through in step with the model. Every placement goes
 * through positionPanel, which sets the frame and then calls updateBorder on the window's actual
 * size. An opacity change renews only the border and mask. Double-clicking the view's eyeline asks
 * the recording model to open the full preview.
 */
#include "app/panels/qt/TeleprompterPanelController.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/capture/panel/RecordingPanelActions.h"
#include "app/capture/qt/RecordingModelFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/FlaredPanelShape.h"
#include "app/panels/PanelPlacement.h"
#include "app/panels/qt/OutlinedPanelContent.h"
#include "app/panels/qt/detail/PanelFades.h"
#include "app/panels/qt/detail/PanelMask.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "app/widgets/qt/PanelPainterPath.h"
#include "platform/ui/PanelWindow.h"

namespace cw {

TeleprompterPanelController::TeleprompterPanelController(const PanelServices& services,
                                                         std::unique_ptr<PanelWindow> panel)
    : model_(services.model),
      mainQueue_(services.mainQueue),
      screens_(services.screens),
      frames_(std::make_unique<RecordingModelFrameSource>(services.recordingModel)),
      panel_(std::move(panel)) {
  // The view reads frames_, which is declared before panel_ and so outlives it.
  view_ = new TeleprompterPanelView({model_, frames_.get(), services.clock, mainQueue_, services.fonts});
  RecordingModel* recording = &services.recordingModel;
  // The callback holds the recording model, not this, so it does not depend on the controller.
  view_->setOnEyelineDoubleClick([recording] { openFullPreview(*recording); });
  configurePanel();
  observeModel();
  observeScreenChanges();
  positionPanel();
}

TeleprompterPanelController::~TeleprompterPanelController() {
  // The subscriptions hold this; they end before the panel and view they touch are destroyed.
  screenObserver_.cancel();
  while (!cancellables_.empty()) cancellables_.pop_back();
}

void TeleprompterPanelController::configurePanel() {
  content_ = new OutlinedPanelContent(view_);
  panel_->setContent(content_);
  // Click-through is set from the current value at once; the subscription follows later changes.
  panel_->setClickThrough(model_.clickThrough()());
}

void TeleprompterPanelController::observeModel() {
  // Deliveries come one turn later, so each handler reads the model's new values.
  model_.clickThrough()
      .publisher()
      .receiveOn(mainQueue_)
      .sink([this](bool on) { panel_->setClickThrough(on); })
      .store(cancellables_);
  combineLatest(model_.notchPanelWidth().publisher(), model_.notchPanelHeight().publisher())
      .receiveOn(mainQueue_)
      .sink([this](const std::tuple<double, double>&) { positionPanel(); })
      .store(cancellables_);
  model_.selectedDisplayID()
      .publisher()
      .receiveOn(mainQueue_)
      .sink([this](std::uint32_t) { positionPanel(); })
      .store(cancellables_);
  model_.opacity()
      .publisher()
      .receiveOn(mainQueue_)
      .sink([this](double) {
        // Opacity changes only the border alpha, so the frame stays and the outline is rebuilt at
        // the current size.
        const Rect f = panel_->frame();
        updateBorder(f.width, f.height);
      })
      .store(cancellables_);
}

void TeleprompterPanelController::observeScreenChanges() {
  screenObserver_ = screens_.screensChanged().sink([this](Unit) { positionPanel(); });
}

void TeleprompterPanelController::positionPanel() {
  const std::optional<ScreenInfo> screen = model_.selectedScreen();
  if (!screen) return;
  panel_->setFrame(teleprompterPanelFrame(*screen, model_.notchPanelWidth()(), model_.notchPanelHeight()()));
  // The window's own size: its edges were rounded to whole pixels.
  const Rect f = panel_->frame();
  updateBorder(f.width, f.height);
}

void TeleprompterPanelController::updateBorder(double width, double height) {
  // The outline is in the panel's own coordinates, and the same path serves as both the mask and
  // the stroked border.
  const QPainterPath outline =
      toPainterPath(notchOutlinePath({0, 0, width, height}, kTeleprompterOutlineBottomRadius, kFlaredPanelFlare));
  detail::maskToOutline(*panel_, outline);
  QColor stroke(255, 255, 255);
  stroke.setAlphaF(static_cast<float>(borderAlpha(model_.opacity()())));
  content_->setBorder(outline, stroke);
}

// Example: opacity 0.5 gives 0.125; opacity 1 gives 0.25, capped to 0.22; zero, negative or NaN
// opacity gives 0.
double TeleprompterPanelController::borderAlpha(double opacity) {
  const double a = opacity * kBorderAlphaPerOpacity;
  if (std::isnan(a) || a <= 0) return 0;
  return std::min(a, kBorderAlphaMax);
}

void TeleprompterPanelController::show() { detail::showFloatingPanel(*panel_); }

void TeleprompterPanelController::hide() { detail::hideFloatingPanel(*panel_); }

}  // namespace cw
