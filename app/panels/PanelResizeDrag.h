// PanelResizeDrag: the state and arithmetic of a resize handle at a bottom corner of a
// teleprompter view. A drag is measured from where it began: each move sets the panel width
// to the start width plus twice the horizontal pointer movement (mirrored for the left
// corner) and the height to the start height plus the downward movement, through the model's
// setters, which clamp. Because every step starts again from the start, a clamped value does
// not accumulate and coming back inside the limits follows the pointer again.
//
//   PanelResizeDrag drag(PanelResizeCorner::bottomRight);
//   drag.mousePressed(QCursor::pos(), &model);   // global pointer, y down
//   drag.mouseDragged(QCursor::pos());           // writes width, then height
//   drag.mouseReleased();                        // returns the arrow cursor to set
//
// Cursor answers: a shape to set now, or none to leave the cursor alone. Main thread only;
// the model must outlive a running drag.
#pragma once

#include <optional>

#include "app/panels/CursorShape.h"
#include "platform/foundation/Geometry.h"

namespace cw {

class TeleprompterModel;

enum class PanelResizeCorner { bottomLeft = 0, bottomRight = 1 };

inline constexpr double kResizeHandleWidth = 44;   // points
inline constexpr double kResizeHandleHeight = 36;  // points
inline constexpr double kResizeWidthFactor = 2;    // the panel stays centred, so both sides move

class PanelResizeDrag {
 public:
  explicit PanelResizeDrag(PanelResizeCorner corner) : corner_(corner) {}

  [[nodiscard]] PanelResizeCorner corner() const { return corner_; }
  [[nodiscard]] bool isDragging() const { return isDragging_; }
  [[nodiscard]] bool isInside() const { return isInside_; }
  [[nodiscard]] Point startMouseScreen() const { return startMouseScreen_; }
  [[nodiscard]] double startWidth() const { return startWidth_; }
  [[nodiscard]] double startHeight() const { return startHeight_; }
  [[nodiscard]] CursorShape resizeCursor() const;

  // A handle without area tracks no pointer and shows no resize cursor.
  [[nodiscard]] static bool hasTrackingArea(Size bounds) { return bounds.width > 0 && bounds.height > 0; }

  [[nodiscard]] std::optional<CursorShape> mouseEntered();
  [[nodiscard]] std::optional<CursorShape> mouseMoved();
  // The arrow, unless a drag runs.
  [[nodiscard]] std::optional<CursorShape> mouseExited();

  // Starts a drag from the panel size now; without a model the press is ignored.
  [[nodiscard]] std::optional<CursorShape> mousePressed(Point globalPointer, TeleprompterModel* model);
  // Width first, then height. Nothing outside a drag.
  void mouseDragged(Point globalPointer);
  // Ends the drag: the arrow, wherever the pointer is.
  [[nodiscard]] std::optional<CursorShape> mouseReleased();
  // The view hid or lost its window during a drag: ends it as a release would.
  [[nodiscard]] std::optional<CursorShape> endDrag() { return mouseReleased(); }

  // The unclamped size for a pointer at `pointer` (global, y down) after a drag began at
  // `start` with the panel `startWidth` x `startHeight`.
  [[nodiscard]] static Size draggedSize(PanelResizeCorner corner, Point start, double startWidth, double startHeight,
                                        Point pointer);

 private:
  PanelResizeCorner corner_;
  TeleprompterModel* model_ = nullptr;
  Point startMouseScreen_;
  double startWidth_ = 0;
  double startHeight_ = 0;
  bool isDragging_ = false;
  bool isInside_ = false;
};

}  // namespace cw
