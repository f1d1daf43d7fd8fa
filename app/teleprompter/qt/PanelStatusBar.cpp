/*
 * Lays out and paints the status strip inside a host widget. setStripRect moves the two resize
 * handles and the toggle button, which are children of the host, and then calls placeRow to size
 * the read-out and centre the dots. sync refreshes the dot colours and samples progress and
 * read-out at the clock's now. It runs each schedule only while the host is visible and the script
 * plays or scrubs. Each schedule resamples its own part and invalidates only that area. paint
 * reads only the sampled fields, so it shows nothing useful until setStripRect and sync have run.
 */
#include "app/teleprompter/qt/PanelStatusBar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <QWidget>
#include <algorithm>

#include "app/model/TeleprompterModel.h"
#include "app/panels/ControlPanelsToggleModel.h"
#include "app/panels/PanelResizeDrag.h"
#include "app/panels/qt/ControlPanelsToggleButton.h"
#include "app/panels/qt/PanelResizeHandle.h"
#include "app/teleprompter/ScrollEngine.h"
#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/ViewColor.h"
#include "platform/ui/ResolvedFont.h"

namespace cw {
namespace {
// The front layer: the progress line, 2 points, then the 24-point row, centred in the strip.
constexpr double kRowHeight = kReadoutFrameHeight;
// The front is 2 + 2 + 24 = 28 points; centred in the 36-point strip, it leaves 4 points above, so
// the row starts 8 points below the strip's top.
constexpr double kFrontHeight = kProgressBarHeight + kProgressBarRowSpacing + kRowHeight;
// Five 5-point dots with four 5-point gaps give 45 points.
constexpr double kDotsWidth = 5 * kSlotDotDiameter + 4 * kSlotDotSpacing;
constexpr double kRowSpacing = 8;  // between neighbours of the row
}  // namespace

PanelStatusBar::PanelStatusBar(QWidget& host, TeleprompterModel& model, const ScrollEngine& engine,
                               const Clock& clock, Scheduler& mainQueue, StatusBarInsets insets)
    : host_(host),
      model_(model),
      engine_(engine),
      clock_(clock),
      insets_(insets),
      readoutFont_(monospacedFontAt(kReadoutFontSize, QFont::Medium)),
      // The handles first: the button lies above them where they overlap.
      left_(new PanelResizeHandle(&model, PanelResizeCorner::bottomLeft, &host)),
      right_(new PanelResizeHandle(&model, PanelResizeCorner::bottomRight, &host)),
      toggle_(new ControlPanelsToggleButton(model, &host)),
      progressSchedule_(mainQueue, minimumInterval(ViewTimeline::progressLine),
                        [this](MonoTime t) {
                          sampleProgress(t);
                          // The wider track is invalidated so that both the old and the new end of
                          // the line are repainted.
                          host_.update(progressTrack().toAlignedRect());
                        }),
      readoutSchedule_(mainQueue, minimumInterval(ViewTimeline::readout), [this](MonoTime t) {
        const QRectF before = readoutRect_;
        sampleReadout(t);
        // A label of another width moves the dots too.
        host_.update(before == readoutRect_ ? readoutRect_.toAlignedRect() : strip_.toAlignedRect());
      }) {}

PanelStatusBar::~PanelStatusBar() = default;  // the children go with the host

void PanelStatusBar::setStripRect(const QRectF& strip) {
  strip_ = strip;
  const double top = strip.top();
  // QWidget::move takes whole pixels, so positions are rounded. The right handle's left edge is
  // placed one inset plus one handle width in from the strip's right edge.
  left_->move(static_cast<int>(std::lround(strip.left() + insets_.resizeHandle)), static_cast<int>(std::lround(top)));
  right_->move(static_cast<int>(std::lround(strip.right() - insets_.resizeHandle - kResizeHandleWidth)),
               static_cast<int>(std::lround(top)));
  // This is the row's top at 8 points into the strip, and the button is centred vertically within
  // the 24-point row.
  const double rowTop = top + (kStatusBarHeight - kFrontHeight) / 2 + kProgressBarHeight + kProgressBarRowSpacing;
  toggle_->move(static_cast<int>(std::lround(strip.left() + insets_.toggleLeading)),
                static_cast<int>(std::lround(rowTop + (kRowHeight - kToggleButtonSize) / 2)));
  placeRow();
}

double PanelStatusBar::offsetAt(MonoTime t) const { return engine_.currentOffset(ScrollInputs::of(model_), t); }

void PanelStatusBar::sampleProgress(MonoTime t) {
  // The strip's full width is passed, and progressBarLength removes 28 points on each side.
  progressLength_ = progressBarLength(offsetAt(t), engine_.textHeight(), strip_.width());
}

void PanelStatusBar::sampleReadout(MonoTime t) {
  readout_ = readoutLabel(model_.script()(), engine_.textHeight(), offsetAt(t), model_.speed()());
  // A new label can change its own width and so move the dots, which is why the row is placed
  // again.
  placeRow();
}

void PanelStatusBar::placeRow() {
  const double rowTop =
      strip_.top() + (kStatusBarHeight - kFrontHeight) / 2 + kProgressBarHeight + kProgressBarRowSpacing;
  const double toggleRight = strip_.left() + insets_.toggleLeading + kToggleButtonSize;
  const double readoutRight = strip_.right() - insets_.readoutTrailing;
  // One line, shrinking to 0.75 of its size before it would crowd the dots.
  const double room = std::max(readoutRight - toggleRight - kDotsWidth - 4 * kRowSpacing, 0.0);
  const double natural = QFontMetricsF(readoutFont_).horizontalAdvance(QString::fromStdString(readout_));
  readoutScale_ = natural > room && natural > 0 ? std::max(room / natural, kReadoutMinimumScale) : 1.0;
  const double width = std::min(natural * readoutScale_, room);
  readoutRect_ = QRectF(readoutRight - width, rowTop, width, kRowHeight);
  // The two flexible spaces share what is left: the dots sit midway.
  dotsLeft_ = (toggleRight + readoutRect_.left()) / 2 - kDotsWidth / 2;
}

void PanelStatusBar::sync() {
  const ScrollInputs in = ScrollInputs::of(model_);
  const MonoTime now = clock_.now();
  // Dot colours are refreshed only here; the schedules never touch them.
  dots_ = slotDotColors(model_.scriptSlots()(), model_.script()());
  sampleProgress(now);
  sampleReadout(now);
  // A hidden host shows nothing: no timer for it.
  const bool shown = host_.isVisible();
  progressSchedule_.setRunning(shown && timelineRuns(ViewTimeline::progressLine, in));
  readoutSchedule_.setRunning(shown && timelineRuns(ViewTimeline::readout, in));
}

QRectF PanelStatusBar::progressRect() const {
  const double top = strip_.top() + (kStatusBarHeight - kFrontHeight) / 2;
  // The line starts 28 points in from the strip's left, in the 2 points at the top of the centred
  // front.
  return {strip_.left() + kProgressBarInset, top, progressLength_, kProgressBarHeight};
}

QRectF PanelStatusBar::progressTrack() const {
  const QRectF line = progressRect();
  // The track reaches one point above and below the line, so antialiased edges get repainted too.
  return {strip_.left(), line.top() - 1, strip_.width(), line.height() + 2};
}

QRectF PanelStatusBar::slotDotRect(int index) const {
  const double rowTop =
      strip_.top() + (kStatusBarHeight - kFrontHeight) / 2 + kProgressBarHeight + kProgressBarRowSpacing;
  const double top = rowTop + (kRowHeight - kSlotDotDiameter) / 2;
  return {dotsLeft_ + index * (kSlotDotDiameter + kSlotDotSpacing), top, kSlotDotDiameter, kSlotDotDiameter};
}

RGBAColor PanelStatusBar::slotDotColor(int index) const {
  // Any index outside 0 to 4 gets kClear.
  return index >= 0 && index < static_cast<int>(dots_.size()) ? dots_[static_cast<std::size_t>(index)] : kClear;
}

bool PanelStatusBar::isRunning(ViewTimeline timeline) const {
  switch (timeline) {
    case ViewTimeline::progressLine: return progressSchedule_.isRunning();
    case ViewTimeline::readout: return readoutSchedule_.isRunning();
    // scrollText and countdownBar are scheduled by the host, not by this bar.
    default: return false;
  }
}

PanelResizeHandle& PanelStatusBar::handle(PanelResizeCorner corner) const {
  return corner == PanelResizeCorner::bottomLeft ? *left_ : *right_;
}

void PanelStatusBar::paint(QPainter& painter) const {
  // Before setStripRect gives the bar a strip, nothing is drawn.
  if (strip_.isEmpty()) return;
  painter.save();
  painter.fillRect(strip_, barGradient(strip_));
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF progress = progressRect();
  // A zero-length line is skipped rather than drawn as a rounded dot.
  if (progress.width() > 0) {
    QPainterPath line;
    line.addRoundedRect(progress, kProgressBarCornerRadius, kProgressBarCornerRadius);
    painter.fillPath(line, toQColor(kAccentGreen));
  }
  for (int i = 0; i < 5; ++i) {
    QPainterPath dot;
    dot.addEllipse(slotDotRect(i));
    painter.fillPath(dot, toQColor(dots_[static_cast<std::size_t>(i)]));
  }
  if (!readout_.empty() && readoutRect_.width() > 0) {
    painter.setPen(toQColor(withOpacity(kWhite, kReadoutOpacity)));
    painter.setFont(readoutFont_);
    const QRectF r = readoutRect_;
    // The painter is moved to the read-out's right edge and vertical centre before scaling, so the
    // scaled text stays right-aligned in its row.
    painter.translate(r.right(), r.center().y());
    painter.scale(readoutScale_, readoutScale_);
    // Unscaled box, right-aligned on the readout's trailing edge and centred on its row.
    const QRectF box(-r.width() / readoutScale_, -kRowHeight / 2, r.width() / readoutScale_, kRowHeight);
    const QString text = QFontMetricsF(readoutFont_).elidedText(QString::fromStdString(readout_), Qt::ElideRight,
                                                                box.width() + 0.5);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
  }
  painter.restore();
}

}  // namespace cw
