/*
 * Builds the recording panel and a sibling preview window, then keeps both placed from the models.
 * Every subscription funnels into positionPanels, which reads the models' current values rather
 * than the delivered ones. The preview flag also drives showing and hiding. The preview's close
 * button only writes that flag, and the hide comes back through the subscription.
 */
#include "app/panels/qt/RecordingPanelController.h"

#include <QPainter>
#include <tuple>

#include "app/capture/RecordingModel.h"
#include "app/capture/qt/CameraPreviewView.h"
#include "app/capture/qt/RecordingModelFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/PanelPlacement.h"
#include "app/panels/qt/detail/PanelFades.h"
#include "app/panels/qt/detail/PanelMask.h"
#include "app/widgets/qt/PanelPainterPath.h"
#include "app/widgets/qt/ViewColor.h"
#include "platform/ui/PanelWindow.h"

namespace cw {
namespace {

// Stands in for the recording controls until their view is supplied: the bar in its outline.
class RecordingBarStandIn final : public QWidget {
 public:
  // With no system background, nothing is painted outside the bar's path; the window mask cuts
  // that area away.
  explicit RecordingBarStandIn(FlaredPanelShape shape) : shape_(shape) { setAttribute(Qt::WA_NoSystemBackground); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.fillPath(toPainterPath(shape_.path({0, 0, r.width(), r.height()})), barGradient(r));
  }

 private:
  FlaredPanelShape shape_;
};

}  // namespace

RecordingPanelController::RecordingPanelController(const PanelServices& services, std::unique_ptr<PanelWindow> panel,
                                                   RecordingPanelContent content)
    : teleprompterModel_(services.model),
      recordingModel_(services.recordingModel),
      mainQueue_(services.mainQueue),
      screens_(services.screens),
      content_(std::move(content)),
      frames_(std::make_unique<RecordingModelFrameSource>(services.recordingModel)),
      panel_(std::move(panel)),
      self_(std::make_shared<RecordingPanelController*>(this)) {
  configurePanel();
  makeFullPreviewPanel();
  observeModels();
  observeScreenChanges();
  positionPanels();
}

RecordingPanelController::~RecordingPanelController() {
  // Dropping the only strong reference first makes any later close callback find nothing. The
  // subscriptions, which hold this, then end before the members they touch go.
  self_.reset();
  screenObserver_.cancel();
  while (!cancellables_.empty()) cancellables_.pop_back();
}

void RecordingPanelController::configurePanel() {
  const FlaredPanelShape shape{kRecordingPanelBottomRadius};
  // An empty maker and a null result both fall back to the painted bar.
  QWidget* view = content_.makeRecordingView ? content_.makeRecordingView(shape) : nullptr;
  panel_->setContent(view ? view : new RecordingBarStandIn(shape));
}

void RecordingPanelController::makeFullPreviewPanel() {
  // A sibling of the recording panel: the same kind of window, so the same stacking.
  fullPreviewPanel_ = std::make_unique<PanelWindow>(panel_->kind(), mainQueue_);
  fullPreviewPanel_->setFrame({0, 0, kFullPreviewWidth, kFullPreviewInitialHeight});
  // This is masked at the initial size; positionPanels renews the mask only while the preview is
  // showing.
  detail::maskToRoundedRect(*fullPreviewPanel_, kFullPreviewCornerRadius);
  std::weak_ptr<RecordingPanelController*> weak = self_;
  // The weak reference lets a click that arrives after the destructor's first step do nothing
  // instead of reaching a gone controller.
  auto onClose = [weak] {
    if (auto self = weak.lock()) (*self)->closeFullPreview();
  };
  QWidget* view =
      content_.makeFullPreviewView ? content_.makeFullPreviewView(onClose, kFullPreviewCornerRadius) : nullptr;
  // The camera view reads frames_, which is declared before both panels and so is destroyed after
  // them.
  fullPreviewPanel_->setContent(view ? view : new CameraPreviewView(frames_.get()));
}

void RecordingPanelController::observeModels() {
  // The tuple is ignored: any change among the three re-places both panels from the model's
  // current values, read one queue turn later.
  combineLatest(teleprompterModel_.notchPanelWidth().publisher(), teleprompterModel_.notchPanelHeight().publisher(),
                teleprompterModel_.notchMode().publisher())
      .receiveOn(mainQueue_)
      .sink([this](const std::tuple<double, double, bool>&) { positionPanels(); })
      .store(cancellables_);
  teleprompterModel_.selectedDisplayID()
      .publisher()
      .receiveOn(mainQueue_)
      .sink([this](std::uint32_t) { positionPanels(); })
      .store(cancellables_);
  recordingModel_.isExpanded().publisher().receiveOn(mainQueue_).sink([this](bool) { positionPanels(); }).store(
      cancellables_);
  recordingModel_.frameAspectRatio()
      .publisher()
      .receiveOn(mainQueue_)
      .sink([this](double) { positionPanels(); })
      .store(cancellables_);
  recordingModel_.isFullPreviewShowing()
      .publisher()
      .receiveOn(mainQueue_)
      .sink([this](bool showing) { onFullPreviewShowingChanged(showing); })
      .store(cancellables_);
}

void RecordingPanelController::observeScreenChanges() {
  // This is delivered without receiveOn, so a screen change re-places the panels at once.
  screenObserver_ = screens_.screensChanged().sink([this](Unit) { positionPanels(); });
}

void RecordingPanelController::positionPanels() {
  const std::optional<ScreenInfo> screen = teleprompterModel_.selectedScreen();
  if (!screen) return;
  const bool previewShowing = recordingModel_.isFullPreviewShowing()();
  // The preview flag changes the recording panel's own frame too, so it is read before placing.
  const Rect recording = recordingPanelFrame(*screen, teleprompterModel_.notchPanelWidth()(), previewShowing,
                                             recordingModel_.isExpanded()());
  panel_->setFrame(recording);
  // The mask is renewed right after setFrame so that it matches the size just set.
  detail::maskToFlaredShape(*panel_, FlaredPanelShape{kRecordingPanelBottomRadius});
  if (previewShowing && fullPreviewPanel_) {
    // The preview hangs from the recording frame just computed, with its height taken from the
    // camera's aspect ratio.
    fullPreviewPanel_->setFrame(fullPreviewPanelFrame(recording, recordingModel_.frameAspectRatio()()));
    detail::maskToRoundedRect(*fullPreviewPanel_, kFullPreviewCornerRadius);
  }
}

void RecordingPanelController::show() {
  detail::showFloatingPanel(*panel_);
  if (recordingModel_.isFullPreviewShowing()()) showFullPreview();
}

void RecordingPanelController::hide() {
  hideFullPreview();
  detail::hideFloatingPanel(*panel_);
}

void RecordingPanelController::showFullPreview() {
  if (!fullPreviewPanel_) return;
  // The preview is placed before the fade, since a hidden preview is not re-placed while the flag
  // is false.
  positionPanels();
  fullPreviewPanel_->fadeIn(durationFromSeconds(detail::kFloatingPanelFadeSeconds));
}

void RecordingPanelController::hideFullPreview() {
  if (!fullPreviewPanel_) return;
  detail::hideFloatingPanel(*fullPreviewPanel_);
}

void RecordingPanelController::onFullPreviewShowingChanged(bool showing) {
  positionPanels();
  if (showing)
    showFullPreview();
  else
    hideFullPreview();
}

// Only the model changes here; its subscription then hides the preview one turn later.
void RecordingPanelController::closeFullPreview() { recordingModel_.setIsFullPreviewShowing(false); }

}  // namespace cw
