// PaintedButton: a painted control that runs an action when clicked: a left press and a left
// release inside it. The hover tracking, tooltips and hover cursor are PaintedWidget's.
//
//   class CloseButton : public PaintedButton { ... paintEvent ... };
//   button.setAction([&] { close(); });
//
// Main thread only; never blocks.
#pragma once

#include <functional>

#include "platform/ui/PaintedWidget.h"

namespace cw {

class PaintedButton : public PaintedWidget {
 public:
  explicit PaintedButton(QWidget* parent = nullptr);

  // May be empty: a click then does nothing.
  void setAction(std::function<void()> action) { action_ = std::move(action); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> action_;
  bool pressed_ = false;
};

}  // namespace cw
