/*
 * Turns a left press then a left release inside the button into one call of the action; other
 * buttons go to QWidget.
 */
#include "platform/ui/PaintedButton.h"

#include <QMouseEvent>

namespace cw {

PaintedButton::PaintedButton(QWidget* parent) : PaintedWidget(parent) {}

void PaintedButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void PaintedButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // A release outside the rect, or with no press first, is no click.
  const bool click = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click && action_) {
    auto action = action_;  // the action may replace this button's action, or more
    action();
  }
}

}  // namespace cw
