/*
 * Paints an antialiased filled circle in the stored colour over the whole widget, which is fixed
 * to a diameter-sized square. setColor replaces the colour and schedules a repaint.
 */
#include "app/settings/qt/StatusDot.h"

#include <QPainter>

namespace cw {

StatusDot::StatusDot(QColor color, int diameter, QWidget* parent) : QWidget(parent), color_(color) {
  setFixedSize(diameter, diameter);
}

void StatusDot::setColor(const QColor& color) {
  color_ = color;
  update();
}

void StatusDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawEllipse(QRectF(rect()));
}

}  // namespace cw
