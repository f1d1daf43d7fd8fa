/*
 * Paints the record button as a ring around a red disc, or around a red rounded square while
 * recording. `setLook` updates the state, tooltip and action from each panel sync, and hover
 * changes repaint the ring's colour.
 */
#include "app/capture/panel/qt/RecordButton.h"

#include <QPainter>
#include <QPainterPath>

#include "app/capture/panel/RecordingPanelLook.h"
#include "app/widgets/qt/ViewColor.h"

namespace cw {

RecordButton::RecordButton(QWidget* parent) : PaintedButton(parent) {
  setFixedSize(static_cast<int>(kRecordButtonSize), static_cast<int>(kRecordButtonSize));
  setHoverCursor(Qt::PointingHandCursor);
}

void RecordButton::setLook(bool isRecording, const std::string& help, std::function<void()> action) {
  const QString tip = QString::fromStdString(help);
  // Repaints only when the state or tooltip actually changed; the action is replaced on every
  // call.
  if (isRecording != isRecording_ || tip != toolTip()) {
    isRecording_ = isRecording;
    setToolTip(tip);
    update();
  }
  setAction(std::move(action));
}

// The ring colour depends on hovering, so each change needs a repaint.
void RecordButton::hoverChanged(bool) { update(); }

void RecordButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF square(0, 0, kRecordButtonSize, kRecordButtonSize);
  const QPointF centre = square.center();
  // The stroke lies on the ring's circle, half inside and half outside it.
  p.setPen(QPen(toQColor(recordButtonRingColor(isHovering())), kRecordButtonRingWidth));
  p.setBrush(Qt::NoBrush);
  // The radius puts the stroke's outer edge on the square's edge: with a ring width of 2, r is 10
  // and the stroke spans 9 to 11 from the centre.
  const double r = kRecordButtonSize / 2 - kRecordButtonRingWidth / 2;
  p.drawEllipse(centre, r, r);
  p.setPen(Qt::NoPen);
  p.setBrush(toQColor(kRecordingRed));
  if (isRecording_) {
    const double s = kRecordButtonStopSide;
    p.drawRoundedRect(QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), kRecordButtonStopCornerRadius,
                      kRecordButtonStopCornerRadius);
  } else {
    const double d = kRecordButtonDiscDiameter;
    p.drawEllipse(centre, d / 2, d / 2);
  }
}

}  // namespace cw
