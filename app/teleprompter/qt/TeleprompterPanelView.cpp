#include "app/teleprompter/qt/TeleprompterPanelView.h"

#include <QPaintEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/capture/qt/PreviewFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "app/teleprompter/StatusBar.h"
#include "app/teleprompter/TeleprompterLayers.h"
#include "app/teleprompter/qt/PanelStatusBar.h"
#include "app/teleprompter/qt/detail/EyelineDoubleClick.h"
#include "app/teleprompter/qt/detail/PaintUnderText.h"
#include "app/teleprompter/qt/detail/SubscribeTeleprompterView.h"
#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/ViewColor.h"

namespace cw {

TeleprompterPanelView::TeleprompterPanelView(TeleprompterViewServices s, double textHeight, double pixelOffset,
                                             std::optional<MonoTime> anchorDate, QWidget* parent)
    : QWidget(parent),
      model_(s.model),
      preview_(s.preview),
      clock_(s.clock),
      mainQueue_(s.mainQueue),
      engine_(anchorDate.value_or(s.clock.now()), textHeight, pixelOffset),
      handlers_(s.model, engine_, s.clock),
      script_(s.fonts),
      scrollSchedule_(s.mainQueue, minimumInterval(ViewTimeline::scrollText),
                      [this](MonoTime) { update(textRegion()); }),
      statusBar_(std::make_unique<PanelStatusBar>(*this, s.model, engine_, s.clock, s.mainQueue,
                                                  kPanelStatusBarInsets)),
      sync_(s.mainQueue, [this] { sync(); }) {
  detail::subscribeTeleprompterView(*this, model_, preview_, sync_, tokens_);
  placeChildren();
  sync();
}

TeleprompterPanelView::~TeleprompterPanelView() = default;

double TeleprompterPanelView::currentOffset(MonoTime t) const {
  return engine_.currentOffset(ScrollInputs::of(model_), t);
}

double TeleprompterPanelView::countdownFraction(MonoTime t) const {
  return ScrollEngine::countdownFraction(ScrollInputs::of(model_), t);
}

bool TeleprompterPanelView::isTimelineRunning(ViewTimeline timeline) const {
  if (timeline == ViewTimeline::scrollText) return scrollSchedule_.isRunning();
  return statusBar_->isRunning(timeline);
}

void TeleprompterPanelView::layoutText() {
  // Lines wrap at the model's panel width, not at the view's.
  if (script_.layout(model_, model_.notchPanelWidth()())) engine_.setTextHeight(script_.textHeight());
}

bool TeleprompterPanelView::placeChildren() {
  // A hidden widget learns its size before its resize event: place from the size itself.
  const QRectF strip(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
  if (strip == statusBar_->stripRect()) return false;
  statusBar_->setStripRect(strip);
  return true;
}

void TeleprompterPanelView::sync() {
  placeChildren();
  layoutText();
  // A hidden view redraws nothing; the offset is a function of time, so nothing is lost.
  scrollSchedule_.setRunning(isVisible() && timelineRuns(ViewTimeline::scrollText, ScrollInputs::of(model_)));
  statusBar_->sync();
  update();
}

QRect TeleprompterPanelView::textRegion() const {
  // The strip is opaque: what lies under it never shows.
  return QRect(0, 0, width(), static_cast<int>(statusBar_->stripRect().top()));
}

void TeleprompterPanelView::showEvent(QShowEvent*) { sync(); }

void TeleprompterPanelView::hideEvent(QHideEvent*) {
  // A hidden view shows no picture: the camera need not serve its size meanwhile.
  if (preview_) preview_->showsPictureAt({});
  sync();
}

void TeleprompterPanelView::resizeEvent(QResizeEvent*) {
  if (placeChildren()) statusBar_->sync();
}

void TeleprompterPanelView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  paintContent(painter, clock_.now(), event->rect());
}

void TeleprompterPanelView::paintContent(QPainter& painter, MonoTime t, const QRect& dirty) {
  if (placeChildren()) statusBar_->sync();
  layoutText();
  const double w = width(), h = height();
  const QRectF strip = statusBar_->stripRect();
  if (!strip.contains(QRectF(dirty))) {
    const TeleprompterLayers layers = teleprompterLayers(LayerInputs::of(model_), {w, h});
    const RGBAColor panel = model_.panelColor()();
    const ScrollFrame frame = engine_.scrollFrame(ScrollInputs::of(model_), t);

    painter.fillRect(QRectF(0, 0, w, h), toQColor(panel, layers.backgroundOpacity));
    // The strip is opaque: the camera picture under it never shows (a point more for a row
    // the strip's edge covers only in part).
    painter.save();
    painter.setClipRect(QRectF(0, 0, w, strip.top() + 1), Qt::IntersectClip);
    detail::paintUnderText(painter, layers, panel, w, preview_, &frameCache_);
    painter.restore();
    const double blockWidth = script_.text().width();
    script_.paint(painter, {QRectF(0, 0, w, h), (w - blockWidth) / 2, frame.offset, layers.textOpacity,
                            layers.bottomFadeStart, strip.top(), toQColor(model_.textColor()())});
    if (model_.isCountingDown()()) {
      painter.fillRect(QRectF(0, 0, countdownBarWidth(frame.countdownFraction, w), kPanelCountdownBarHeight),
                       toQColor(kAccentOrange));
    }
  }
  // The scroll frames leave the strip out of their region.
  if (strip.intersects(QRectF(dirty))) statusBar_->paint(painter);
}

void TeleprompterPanelView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!detail::takeEyelineDoubleClick(*event, model_, *statusBar_, size(), onEyelineDoubleClick_))
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace cw
