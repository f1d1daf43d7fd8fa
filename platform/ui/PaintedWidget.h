// PaintedWidget: the base of the panels' small painted controls. It tracks whether the
// pointer is over it (the panel window lets its tooltip show while inactive), and can push a
// cursor while hovered; that cursor is popped when the pointer leaves, when the widget
// hides and when it goes away, so a pushed cursor is always popped.
//
//   class Button : public PaintedWidget {
//     Button() { setHoverCursor(Qt::PointingHandCursor); setToolTip("Settings"); }
//     void hoverChanged(bool) override { update(); }
//   };
//
// Main thread only; never blocks.
#pragma once

#include <QWidget>
#include <optional>

#include "platform/ui/CursorStack.h"

namespace cw {

class PaintedWidget : public QWidget {
 public:
  explicit PaintedWidget(QWidget* parent = nullptr);
  ~PaintedWidget() override;

  [[nodiscard]] bool isHovering() const { return hovering_; }
  [[nodiscard]] bool hasPushedCursor() const { return pushed_ != CursorStack::kNoToken; }

  // Pushed on the application's cursor stack while the pointer is over the widget; none:
  // nothing is pushed. Takes effect at the next entry.
  void setHoverCursor(std::optional<Qt::CursorShape> shape) { hoverCursor_ = shape; }

 protected:
  // After every change of isHovering().
  virtual void hoverChanged(bool /*hovering*/) {}

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void setHovering(bool hovering);

  bool hovering_ = false;
  std::optional<Qt::CursorShape> hoverCursor_;
  CursorStack::Token pushed_ = CursorStack::kNoToken;
};

}  // namespace cw
