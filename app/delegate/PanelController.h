// PanelController: what the application delegate drives of a teleprompter panel's controller
// (the floating teleprompter, controls, recording and notch panels). Show and hide fade; the
// controller follows its own model subscriptions and screen changes for placement.
//
//   teleprompter->hide();
//   notch->show();
//
// Main thread; never blocks (fades run on the main queue).
#pragma once

namespace cw {

class PanelController {
 public:
  virtual ~PanelController() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Places the panel (or panels) on the selected screen now.
  virtual void applyPlacement() = 0;
};

}  // namespace cw
