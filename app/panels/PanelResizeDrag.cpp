/*
 * Turns pointer events on a corner resize handle into cursor answers and panel-size writes. A
 * press records the global pointer and the model's current width and height. Each drag step
 * recomputes the size from those start values through draggedSize and writes it into the model.
 * Release clears the drag and the model pointer, so the model is only held between press and
 * release.
 */
#include "app/panels/PanelResizeDrag.h"

#include "app/model/TeleprompterModel.h"

namespace cw {

CursorShape PanelResizeDrag::resizeCursor() const {
  return corner_ == PanelResizeCorner::bottomRight ? CursorShape::resizeBottomRight : CursorShape::resizeBottomLeft;
}

std::optional<CursorShape> PanelResizeDrag::mouseEntered() {
  isInside_ = true;
  return resizeCursor();
}

std::optional<CursorShape> PanelResizeDrag::mouseMoved() { return resizeCursor(); }

std::optional<CursorShape> PanelResizeDrag::mouseExited() {
  isInside_ = false;
  // Leaving during a drag returns no shape, so the resize cursor stays while the pointer is
  // outside the handle.
  if (isDragging_) return std::nullopt;
  return CursorShape::arrow;
}

std::optional<CursorShape> PanelResizeDrag::mousePressed(Point globalPointer, TeleprompterModel* model) {
  startMouseScreen_ = globalPointer;
  // The start point is stored even when the press is ignored; isDragging_ stays false, so later
  // mouseDragged calls do nothing.
  if (!model) return std::nullopt;
  model_ = model;
  startWidth_ = model->notchPanelWidth()();
  startHeight_ = model->notchPanelHeight()();
  isDragging_ = true;
  return resizeCursor();
}

void PanelResizeDrag::mouseDragged(Point globalPointer) {
  if (!isDragging_ || !model_) return;
  Size size = draggedSize(corner_, startMouseScreen_, startWidth_, startHeight_, globalPointer);
  model_->setNotchPanelWidth(size.width);
  model_->setNotchPanelHeight(size.height);
}

std::optional<CursorShape> PanelResizeDrag::mouseReleased() {
  if (!isDragging_) return std::nullopt;
  isDragging_ = false;
  model_ = nullptr;
  return CursorShape::arrow;
}

Size PanelResizeDrag::draggedSize(PanelResizeCorner corner, Point start, double startWidth, double startHeight,
                                  Point pointer) {
  double dx = pointer.x - start.x;
  // For bottomRight, a start width of 400 and a move 10 to the right gives 420. For bottomLeft the
  // same move gives 380, because moving the left edge right shrinks the panel.
  double d = corner == PanelResizeCorner::bottomRight ? dx : -dx;
  // y grows downward here: moving down makes the panel taller.
  return {startWidth + (d + d), (pointer.y - start.y) + startHeight};
}

}  // namespace cw
