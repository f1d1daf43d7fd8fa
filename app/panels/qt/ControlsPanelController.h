// ControlsPanelController: the 248 x 36 controls panel left of the teleprompter: 6 points
// from its left edge, its top at the top of the selected screen, centred on the housing like
// the teleprompter. The window is cut to the bar's flared outline (bottom radius 12) with its
// shape mask, so the corners beside the body catch no clicks. It follows the model's panel
// size, notch mode and display selection and every screen change. Show and hide fade over
// 0.25 s.
//
//   ControlsPanelController controls(services, std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
//   controls.show();
//
// Main thread only; never blocks. Every subscription and fade belongs to the controller and
// ends with it.
#pragma once

#include <memory>

#include "app/delegate/PanelController.h"
#include "app/panels/qt/PanelServices.h"
#include "platform/foundation/Observable.h"

namespace cw {

class ControlsPanelView;
class PanelWindow;

class ControlsPanelController final : public PanelController {
 public:

  // Configures the panel, subscribes, observes the screens and places the panel.
  ControlsPanelController(const PanelServices& services, std::unique_ptr<PanelWindow> panel);
  ~ControlsPanelController() override;
  ControlsPanelController(const ControlsPanelController&) = delete;
  ControlsPanelController& operator=(const ControlsPanelController&) = delete;

  void show() override;
  void hide() override;
  void applyPlacement() override { positionPanel(); }

  // Places the panel on the selected screen and renews its mask; nothing without a screen.
  void positionPanel();

  [[nodiscard]] PanelWindow& panel() const { return *panel_; }
  [[nodiscard]] ControlsPanelView& view() const { return *view_; }

 private:
  void configurePanel(const PanelServices& services);
  void observeModel();
  void observeScreenChanges();

  TeleprompterModel& model_;
  Scheduler& mainQueue_;
  const ScreenProvider& screens_;
  std::unique_ptr<PanelWindow> panel_;
  ControlsPanelView* view_ = nullptr;  // owned by the panel
  CancellableBag cancellables_;
  Cancellable screenObserver_;
};

}  // namespace cw
