// CtrlButton: a panel's symbol button (the controls panel's buttons, the recording panel's
// toolbar): a 24-point square with a symbol, its tooltip, its highlight and its orange
// styling taken from a CtrlButtonLook. While the
// pointer is over it the square brightens and the pointing-hand cursor is pushed; the cursor
// is popped when the pointer leaves, the button hides or goes away. A click (press and
// release inside) runs the action.
//
//   CtrlButton button(parent);
//   button.setButton(row[0].button.value(), [&] { performControlsPanelAction(...); });
//
// Main thread only.
#pragma once

#include <functional>

#include "app/widgets/CtrlButtonLook.h"
#include "platform/ui/PaintedButton.h"

namespace cw {

class CtrlButton : public PaintedButton {
 public:
  explicit CtrlButton(QWidget* parent = nullptr);

  void setButton(CtrlButtonLook button, std::function<void()> action);
  [[nodiscard]] const CtrlButtonLook& button() const { return button_; }

  // What paintEvent draws, for the current hover state.
  [[nodiscard]] RGBAColor symbolColor() const { return ctrlButtonSymbolColor(button_, isHovering()); }
  [[nodiscard]] RGBAColor backgroundColor() const { return ctrlButtonBackgroundColor(button_, isHovering()); }

 protected:
  void hoverChanged(bool hovering) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CtrlButtonLook button_;
};

// The symbol square both kinds of panel button draw: a rounded square in `background` and
// the symbol in `symbol`, centred in `rect`.
void paintSymbolButton(QPainter& painter, const QRectF& rect, const std::string& symbolName, const QColor& symbol,
                       const QColor& background, double symbolPoints, double cornerRadius);

}  // namespace cw
