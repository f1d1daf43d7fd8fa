/*
 * A Qt widget that feeds its mouse events to a PanelResizeDrag and applies the cursor answers it
 * returns. Shapes are set on the widget. While a drag runs, the shape is also pushed once onto the
 * application cursor stack, so it shows outside the handle, and it is popped when the drag ends.
 * endDrag runs on hide, corner change and destruction.
 */
#include "app/panels/qt/PanelResizeHandle.h"

#include <QEnterEvent>
#include <QHideEvent>
#include <QMouseEvent>

#include "app/panels/qt/QtCursorShape.h"

namespace cw {
namespace {
Point globalPointer(const QMouseEvent* event) {
  // Global coordinates keep the measure independent of the handle, which moves as the panel
  // resizes.
  const QPointF p = event->globalPosition();
  return {p.x(), p.y()};
}
}  // namespace

PanelResizeHandle::PanelResizeHandle(TeleprompterModel* model, Corner corner, QWidget* parent)
    : QWidget(parent), model_(model), drag_(corner) {
  setFixedSize(static_cast<int>(kResizeHandleWidth), static_cast<int>(kResizeHandleHeight));
  setMouseTracking(true);  // moves without a button pressed, for the cursor
  setFocusPolicy(Qt::NoFocus);
}

PanelResizeHandle::~PanelResizeHandle() { endDrag(); }

void PanelResizeHandle::setCorner(Corner corner) {
  // The same corner keeps a running drag.
  if (corner == drag_.corner()) return;
  endDrag();
  // A new drag object for the new corner also starts with isInside false.
  drag_ = PanelResizeDrag(corner);
}

void PanelResizeHandle::apply(std::optional<CursorShape> shape) {
  // No shape means leave both the widget cursor and the stack alone.
  if (!shape) return;
  setCursor(toQtCursorShape(*shape));
  if (drag_.isDragging()) {
    // Pushes only once per drag; later shapes during the drag change only the widget cursor.
    if (dragCursor_ == CursorStack::kNoToken) dragCursor_ = CursorStack::application().push(toQtCursorShape(*shape));
  } else {
    CursorStack::application().pop(dragCursor_);
    dragCursor_ = CursorStack::kNoToken;
  }
}

void PanelResizeHandle::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // A handle with no area shows no resize cursor on enter.
  if (!PanelResizeDrag::hasTrackingArea({static_cast<double>(width()), static_cast<double>(height())})) return;
  apply(drag_.mouseEntered());
}

void PanelResizeHandle::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  apply(drag_.mouseExited());
}

void PanelResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  // A second press during a drag does not restart it, so the start point and start size stay.
  if (drag_.isDragging()) return;
  apply(drag_.mousePressed(globalPointer(event), model_));
}

void PanelResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (drag_.isDragging()) drag_.mouseDragged(globalPointer(event));
  // During a drag the cursor is refreshed wherever the pointer is; outside one, only while the
  // pointer is inside the handle.
  if (PanelResizeDrag::hasTrackingArea({static_cast<double>(width()), static_cast<double>(height())}) &&
      (drag_.isDragging() || rect().contains(event->position().toPoint())))
    apply(drag_.mouseMoved());
}

void PanelResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  event->accept();
  // Without a running drag mouseReleased returns no shape, so a stray release changes nothing.
  apply(drag_.mouseReleased());
}

void PanelResizeHandle::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  endDrag();
}

void PanelResizeHandle::endDrag() {
  if (drag_.isDragging()) apply(drag_.endDrag());
  // Pops any pushed cursor even when no drag was running.
  CursorStack::application().pop(dragCursor_);
  dragCursor_ = CursorStack::kNoToken;
}

}  // namespace cw
