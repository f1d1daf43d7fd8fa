/*
 * Paints the notch panel and keeps its parts consistent. It owns a scroll engine, a script
 * painter, two redraw schedules and a PanelStatusBar. Model and preview changes arrive through
 * subscribeTeleprompterView and the coalesced sync_. sync then lays out the text, runs or stops
 * the schedules by visibility and scroll state, places the control bar and resyncs the status bar.
 * Each schedule only invalidates its own rectangle, and paintContent draws everything for a single
 * instant t, so the offset comes from the time and not from counted frames.
 */
#include "app/teleprompter/qt/NotchTeleprompterView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "app/capture/qt/PreviewFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "app/teleprompter/StatusBar.h"
#include "app/teleprompter/TeleprompterLayers.h"
#include "app/teleprompter/qt/PanelStatusBar.h"
#include "app/teleprompter/qt/detail/EyelineDoubleClick.h"
#include "app/teleprompter/qt/detail/PaintUnderText.h"
#include "app/teleprompter/qt/detail/SubscribeTeleprompterView.h"
#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/PanelPainterPath.h"
#include "app/widgets/qt/ViewColor.h"

namespace cw {
namespace {
constexpr double kEdgeLineWidth = 1;
constexpr double kEdgeLineOpacity = 0.12;  // white
// Qt measures the miter from the join point in pen widths: half of a miter limit of 10 as a
// ratio of miter length to line width.
constexpr double kEdgeMiterLimit = 5;
}  // namespace

// engine_ is declared before handlers_ and statusBar_, which both receive it by reference, so the
// member order in the header must keep it first. The engine is anchored at anchorDate, or at the
// clock's now when that is absent.
NotchTeleprompterView::NotchTeleprompterView(TeleprompterViewServices s, NotchShape shape, double textHeight,
                                             double pixelOffset, std::optional<MonoTime> anchorDate, QWidget* parent)
    : QWidget(parent),
      model_(s.model),
      preview_(s.preview),
      clock_(s.clock),
      shape_(shape),
      engine_(anchorDate.value_or(s.clock.now()), textHeight, pixelOffset),
      handlers_(s.model, engine_, s.clock),
      script_(s.fonts),
      scrollSchedule_(s.mainQueue, minimumInterval(ViewTimeline::scrollText),
                      [this](MonoTime) {
                        // Only the script area is invalidated; toAlignedRect widens the fractional
                        // rectangle to whole pixels.
                        const Rect a = rows().scriptArea;
                        update(QRectF(a.x, a.y, a.width, a.height).toAlignedRect());
                      }),
      countdownSchedule_(s.mainQueue, minimumInterval(ViewTimeline::countdownBar),
                         [this](MonoTime) {
                           const Rect c = rows().countdownStrip;
                           update(QRectF(c.x, c.y, c.width, c.height).toAlignedRect());
                         }),
      statusBar_(std::make_unique<PanelStatusBar>(*this, s.model, engine_, s.clock, s.mainQueue,
                                                  kNotchStatusBarInsets)),
      sync_(s.mainQueue, [this] { sync(); }) {
  // Model and preview changes are hooked to sync_ before the first sync, with tokens_ passed along
  // to hold what gets registered.
  detail::subscribeTeleprompterView(*this, model_, preview_, sync_, tokens_);
  placeControlBar();
  sync();
}

NotchTeleprompterView::~NotchTeleprompterView() = default;

NotchRows NotchTeleprompterView::rows() const {
  // The rows depend on both the widget's current size and the model's notch height, so they are
  // recomputed on every call.
  return notchRows({static_cast<double>(width()), static_cast<double>(height())}, model_.notchGeometry().height);
}

double NotchTeleprompterView::currentOffset(MonoTime t) const {
  return engine_.currentOffset(ScrollInputs::of(model_), t);
}

double NotchTeleprompterView::countdownFraction(MonoTime t) const {
  return ScrollEngine::countdownFraction(ScrollInputs::of(model_), t);
}

bool NotchTeleprompterView::isTimelineRunning(ViewTimeline timeline) const {
  switch (timeline) {
    case ViewTimeline::scrollText: return scrollSchedule_.isRunning();
    case ViewTimeline::countdownBar: return countdownSchedule_.isRunning();
    // The progress line and the read-out are scheduled by the status bar, so it answers for them.
    default: return statusBar_->isRunning(timeline);
  }
}

void NotchTeleprompterView::setShape(NotchShape shape) {
  shape_ = shape;
  // The shape only changes how the view is painted, so a repaint is enough without a full sync.
  update();
}

void NotchTeleprompterView::layoutText(double areaWidth) {
  // Lines wrap at the script area's own width.
  if (script_.layout(model_, areaWidth)) engine_.setTextHeight(script_.textHeight());
}

bool NotchTeleprompterView::placeControlBar() {
  // A hidden widget learns its size before its resize event: place from the size itself.
  const Rect bar = rows().controlBar;
  const QRectF strip(bar.x, bar.y, bar.width, bar.height);
  // When the strip is unchanged, the child widgets are not moved and false tells callers they need
  // not resync the status bar.
  if (strip == statusBar_->stripRect()) return false;
  statusBar_->setStripRect(strip);
  return true;
}

void NotchTeleprompterView::sync() {
  layoutText(width());
  const ScrollInputs in = ScrollInputs::of(model_);
  // A hidden view redraws nothing; the offset is a function of time, so nothing is lost.
  const bool shown = isVisible();
  // While hidden, both schedules stop even if the model is playing.
  scrollSchedule_.setRunning(shown && timelineRuns(ViewTimeline::scrollText, in));
  countdownSchedule_.setRunning(shown && timelineRuns(ViewTimeline::countdownBar, in));
  placeControlBar();
  statusBar_->sync();
  update();
}

void NotchTeleprompterView::showEvent(QShowEvent*) { sync(); }

void NotchTeleprompterView::hideEvent(QHideEvent*) {
  // A hidden view shows no picture: the camera need not serve its size meanwhile.
  if (preview_) preview_->showsPictureAt({});
  sync();
}

void NotchTeleprompterView::resizeEvent(QResizeEvent*) {
  layoutText(width());
  // The status bar is resynced only when the strip moved, because its progress length and row
  // depend on the strip's rectangle.
  if (placeControlBar()) statusBar_->sync();
}

void NotchTeleprompterView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintContent(painter, clock_.now());
}

void NotchTeleprompterView::paintContent(QPainter& painter, MonoTime t) {
  const double w = width(), h = height();
  // Layout and bar placement are repeated here so that a paint arriving before resizeEvent still
  // uses the current size.
  layoutText(w);
  if (placeControlBar()) statusBar_->sync();
  const NotchRows r = rows();
  const TeleprompterLayers layers = teleprompterLayers(LayerInputs::of(model_), {w, h});
  const RGBAColor panel = model_.panelColor()();
  // The outline fills the whole widget rectangle, and clipping to it keeps the background,
  // picture, text and status bar inside the notch shape.
  const QPainterPath outline = toPainterPath(shape_.path({0, 0, w, h}));

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipPath(outline, Qt::IntersectClip);

  painter.fillPath(outline, toQColor(panel, layers.backgroundOpacity));
  detail::paintUnderText(painter, layers, panel, w, preview_, &frameCache_);
  // The countdown bar's width comes from the same instant t as the text, so both advance together.
  if (model_.isCountingDown()()) {
    const Rect& c = r.countdownStrip;
    painter.fillRect(QRectF(c.x, c.y, countdownBarWidth(ScrollEngine::countdownFraction(ScrollInputs::of(model_), t), c.width),
                            c.height),
                     toQColor(kAccentOrange));
  }
  const Rect& a = r.scriptArea;
  const double offset = engine_.drawnOffset(ScrollInputs::of(model_), t);
  // The text is centred across the area: an area 300 wide with text 260 wide starts 20 points
  // right of a.x.
  script_.paint(painter, {QRectF(a.x, a.y, a.width, a.height), a.x + (a.width - script_.text().width()) / 2, offset,
                          layers.textOpacity, layers.bottomFadeStart, a.maxY(), toQColor(model_.textColor()())});
  statusBar_->paint(painter);
  painter.restore();

  QPen edge(toQColor(withOpacity(kWhite, kEdgeLineOpacity)), kEdgeLineWidth, Qt::SolidLine, Qt::FlatCap,
            Qt::MiterJoin);
  edge.setMiterLimit(kEdgeMiterLimit);
  // The edge is stroked after the clip is restored, so it lies over everything and its line is not
  // cut by the outline clip.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.strokePath(outline, edge);
  painter.restore();
}

void NotchTeleprompterView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double-click the eyeline helper does not take goes on to QWidget's default handling.
  if (!detail::takeEyelineDoubleClick(*event, model_, *statusBar_, size(), onEyelineDoubleClick_))
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace cw
