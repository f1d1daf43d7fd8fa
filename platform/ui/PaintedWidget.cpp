/*
 * Follows the pointer through enter, leave and hide events into one hovering flag; each change
 * pushes or pops the hover cursor on the application's cursor stack, then calls hoverChanged.
 */
#include "platform/ui/PaintedWidget.h"

#include <QEnterEvent>
#include <QHideEvent>

namespace cw {

PaintedWidget::PaintedWidget(QWidget* parent) : QWidget(parent) {
  // NoFocus: clicking a painted control does not take the keyboard focus from another widget.
  setFocusPolicy(Qt::NoFocus);
}

PaintedWidget::~PaintedWidget() {
  // No virtual call from here: a subclass is already gone.
  CursorStack::application().pop(pushed_);
  pushed_ = CursorStack::kNoToken;
}

void PaintedWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  setHovering(true);
}

void PaintedWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  setHovering(false);
}

void PaintedWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A hidden widget gets no leave event.
  setHovering(false);
}

void PaintedWidget::setHovering(bool hovering) {
  // Repeated enters or leaves do nothing, so hoverChanged sees only real changes.
  if (hovering == hovering_) return;
  hovering_ = hovering;
  if (hovering) {
    if (hoverCursor_ && pushed_ == CursorStack::kNoToken) pushed_ = CursorStack::application().push(*hoverCursor_);
  } else {
    CursorStack::application().pop(pushed_);
    pushed_ = CursorStack::kNoToken;
  }
  hoverChanged(hovering);
}

}  // namespace cw
