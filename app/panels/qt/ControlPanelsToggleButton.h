// ControlPanelsToggleButton: the status bar's button that shows and hides the control panels.
// Its symbol ("lightswitch.on" / "lightswitch.off") and tooltip follow the model's
// controlPanelsVisible; hovering brightens it and pushes the pointing-hand cursor, popped
// when the pointer leaves, the button hides or goes away. A click flips controlPanelsVisible
// through its setter, which stores it.
//
//   ControlPanelsToggleButton toggle(model, statusBarHost);
//
// Main thread only. The model must outlive the button.
#pragma once

#include "app/panels/ControlPanelsToggleModel.h"
#include "platform/foundation/Observable.h"
#include "platform/ui/PaintedButton.h"

namespace cw {

class TeleprompterModel;

class ControlPanelsToggleButton : public PaintedButton {
 public:
  explicit ControlPanelsToggleButton(TeleprompterModel& model, QWidget* parent = nullptr);

  // What paintEvent draws now.
  [[nodiscard]] ControlPanelsToggleModel look() const { return controlPanelsToggleModel(visible_, isHovering()); }

 protected:
  void hoverChanged(bool hovering) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow(bool controlPanelsVisible);

  TeleprompterModel& model_;
  bool visible_ = true;
  Cancellable token_;
};

}  // namespace cw
