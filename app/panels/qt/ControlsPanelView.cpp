/*
 * Draws the controls bar and lays out its five CtrlButtons from a row of items built from the
 * model. Model changes are coalesced through sync_; sync rebuilds row_, rebinds each button to its
 * action and re-places the buttons if the size changed. itemLefts gives the horizontal layout used
 * by both place, which moves the buttons, and paintEvent, which draws the separators between them.
 */
#include "app/panels/qt/ControlsPanelView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/model/TeleprompterModel.h"
#include "app/panels/PanelPlacement.h"
#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/CtrlButton.h"
#include "app/widgets/qt/PanelPainterPath.h"
#include "app/widgets/qt/ViewColor.h"
#include "platform/foundation/NotificationCenter.h"

namespace cw {

ControlsPanelView::ControlsPanelView(TeleprompterModel& model, FlaredPanelShape shape, Scheduler& mainQueue,
                                     NotificationCenter& center, QWidget* parent)
    : QWidget(parent), model_(model), shape_(shape), center_(center), sync_(mainQueue, [this] { sync(); }) {
  // The buttons are children of this widget, so Qt deletes them with it.
  for (auto& b : buttons_) b = new CtrlButton(this);
  // Many changes in one turn cause one sync through request.
  token_ = model_.objectWillChange().sink([this](Unit) { sync_.request(); });
  // Runs once directly, so the buttons have content and positions before the first coalesced sync.
  sync();
  place();
}

ControlsPanelView::~ControlsPanelView() = default;

QRectF ControlsPanelView::frameRect() const {
  return {(width() - kSidePanelWidth) / 2, (height() - kSidePanelHeight) / 2, kSidePanelWidth,
          kSidePanelHeight};
}

std::array<double, 7> ControlsPanelView::itemLefts() const {
  std::array<double, 7> lefts{};
  double total = 0;
  // The row width is the sum of the item widths plus one spacing between each pair of neighbours,
  // so n items have n - 1 gaps.
  for (std::size_t i = 0; i < row_.size(); ++i)
    total += (row_[i].isSeparator() ? kSeparatorWidth : kCtrlButtonSize) + (i > 0 ? kControlsPanelItemSpacing : 0);
  // The row is centred in its 220-point frame, itself centred in the panel's frame.
  const QRectF f = frameRect();
  double x = f.center().x() - total / 2;
  // Only the first seven items get a left edge.
  for (std::size_t i = 0; i < row_.size() && i < lefts.size(); ++i) {
    lefts[i] = x;
    x += (row_[i].isSeparator() ? kSeparatorWidth : kCtrlButtonSize) + kControlsPanelItemSpacing;
  }
  return lefts;
}

void ControlsPanelView::sync() {
  row_ = controlsPanelButtonRow(ControlsPanelState::of(model_));
  std::size_t b = 0;
  for (const ControlsPanelItem& item : row_) {
    // Separators take no button, and buttons are filled in row order, so the b-th non-separator
    // item drives buttons_[b]; items beyond the fifth button are skipped.
    if (item.isSeparator() || b >= buttons_.size()) continue;
    const ControlsPanelAction action = item.button->action;
    // The action is captured by value, so the callback stays valid after row_ is rebuilt.
    buttons_[b++]->setButton(*item.button, [this, action] { performControlsPanelAction(action, model_, center_); });
  }
  // Re-places only when the size differs from the last placed one; this also catches a size set
  // while hidden, when no resize event has come.
  if (size() != placedSize_) place();
  update();
}

void ControlsPanelView::place() {
  // A hidden widget learns its size before its resize event: place from the size itself.
  placedSize_ = size();
  const std::array<double, 7> lefts = itemLefts();
  // Buttons are centred vertically on the frame.
  const double top = frameRect().center().y() - kCtrlButtonSize / 2;
  std::size_t b = 0;
  for (std::size_t i = 0; i < row_.size(); ++i) {
    if (row_[i].isSeparator() || b >= buttons_.size()) continue;
    // Rounded because widget positions are whole pixels.
    buttons_[b++]->move(static_cast<int>(std::lround(lefts[i])), static_cast<int>(std::lround(top)));
  }
}

void ControlsPanelView::resizeEvent(QResizeEvent*) { place(); }

void ControlsPanelView::paintEvent(QPaintEvent*) {
  // Same guard as in sync: otherwise separators could be painted for a size the buttons were not
  // placed for.
  if (size() != placedSize_) place();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF f = frameRect();
  const QPainterPath outline = toPainterPath(shape_.path({f.x(), f.y(), f.width(), f.height()}));

  painter.save();
  // Clipping fill and separators to the outline leaves the flared corners unpainted. The restore
  // drops the clip before stroking, so the whole stroke width shows.
  painter.setClipPath(outline, Qt::IntersectClip);
  painter.fillRect(f, barGradient(f));
  const std::array<double, 7> lefts = itemLefts();
  for (std::size_t i = 0; i < row_.size(); ++i) {
    if (!row_[i].isSeparator()) continue;
    painter.fillRect(QRectF(lefts[i], f.center().y() - kSeparatorHeight / 2, kSeparatorWidth, kSeparatorHeight),
                     toQColor(withOpacity(kWhite, kSeparatorOpacity)));
  }
  painter.restore();

  QPen stroke(toQColor(withOpacity(kWhite, kControlsPanelStrokeOpacity)), 1);
  stroke.setMiterLimit(5);  // a miter limit of 10 as a length ratio; Qt counts from the join point
  painter.strokePath(outline, stroke);
}

}  // namespace cw
