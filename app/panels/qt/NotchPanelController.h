// NotchPanelController: the notch panel, the teleprompter of notch mode: an override-redirect
// window (above the top bar, outside the window manager) exactly notchPanelWidth x
// notchPanelHeight, its top edge at the top of the selected screen, centred on the camera
// housing. It hosts the notch teleprompter view outlined by a NotchShape (19, 24), and the
// window is cut to that outline with its shape mask, renewed at every placement. A left or
// right press raises and activates it before the press reaches the view; click-through never
// applies to it. It follows the display selection, the panel size (at most once per 16 ms
// while the size changes, always ending at the last size) and every screen change. A show
// always fades in from 0 over 0.35 s, also when already shown; a hide fades out over 0.35 s.
//
//   NotchPanelController notch(services, std::make_unique<PanelWindow>(PanelWindow::Kind::overlay, main));
//   notch.show();
//
// Main thread only; never blocks. Every subscription and fade belongs to the controller and
// ends with it.
#pragma once

#include <memory>

#include "app/delegate/PanelController.h"
#include "app/panels/qt/PanelServices.h"
#include "platform/foundation/Observable.h"

namespace cw {

class NotchTeleprompterView;
class PanelWindow;
class RecordingModelFrameSource;

class NotchPanelController final : public PanelController {
 public:
  static constexpr double kSizeThrottleSeconds = 0.016;

  // Configures the panel, subscribes, observes the screens and places the panel.
  NotchPanelController(const PanelServices& services, std::unique_ptr<PanelWindow> panel);
  ~NotchPanelController() override;
  NotchPanelController(const NotchPanelController&) = delete;
  NotchPanelController& operator=(const NotchPanelController&) = delete;

  void show() override;
  void hide() override;
  void applyPlacement() override { reposition(); }

  // Places the panel on the selected screen; nothing without a screen.
  void reposition();

  [[nodiscard]] PanelWindow& panel() const { return *panel_; }
  [[nodiscard]] NotchTeleprompterView& view() const { return *view_; }

 private:
  void configurePanel();
  void subscribe();
  void observeScreenChanges();

  TeleprompterModel& model_;
  Scheduler& mainQueue_;
  const ScreenProvider& screens_;
  std::unique_ptr<RecordingModelFrameSource> frames_;  // outlives the view that reads it
  std::unique_ptr<PanelWindow> panel_;
  NotchTeleprompterView* view_ = nullptr;  // owned by the panel
  CancellableBag cancellables_;
  Cancellable screenObserver_;
};

}  // namespace cw
