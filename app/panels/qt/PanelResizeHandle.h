// PanelResizeHandle: the invisible 44 x 36 handle at a bottom corner of a teleprompter view.
// The pointer over it shows the diagonal resize cursor; a left press starts a drag measured
// from where it began against the global pointer, and every move writes the model's panel
// width (twice the horizontal movement, mirrored for the left corner), then its height
// (the downward movement), through the setters that clamp and store. The drag runs on the
// ordinary event loop (the pressed widget keeps the pointer), never in a loop of its own; it
// ends at the release, or when the handle hides or goes away. During a drag the resize
// cursor is pushed, so it stays while the pointer is outside the handle; the release leaves
// the arrow.
//
//   PanelResizeHandle left(&model, PanelResizeHandle::Corner::bottomLeft, statusBarHost);
//
// Main thread only. The model must outlive the handle (or be replaced with setModel).
#pragma once

#include <QWidget>
#include <optional>

#include "app/panels/PanelResizeDrag.h"
#include "platform/ui/CursorStack.h"

namespace cw {

class TeleprompterModel;

class PanelResizeHandle : public QWidget {
 public:
  using Corner = PanelResizeCorner;

  // A handle without a model ignores presses.
  PanelResizeHandle(TeleprompterModel* model, Corner corner, QWidget* parent = nullptr);
  ~PanelResizeHandle() override;

  void setModel(TeleprompterModel* model) { model_ = model; }
  // Ends a drag in progress first: its start belongs to the other corner.
  void setCorner(Corner corner);
  [[nodiscard]] Corner corner() const { return drag_.corner(); }
  [[nodiscard]] const PanelResizeDrag& drag() const { return drag_; }
  [[nodiscard]] bool isDragging() const { return drag_.isDragging(); }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void apply(std::optional<CursorShape> shape);
  void endDrag();

  TeleprompterModel* model_;
  PanelResizeDrag drag_;
  CursorStack::Token dragCursor_ = CursorStack::kNoToken;
};

}  // namespace cw
