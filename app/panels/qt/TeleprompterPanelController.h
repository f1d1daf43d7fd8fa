// TeleprompterPanelController: the floating teleprompter panel, used whenever the notch panel
// is not. It hosts the teleprompter view, cuts the panel to the flared outline (flare 14,
// bottom radius 22) with the window's shape mask, so the cut-away corners are neither drawn
// nor clickable, and strokes a thin white border along it whose alpha follows the panel
// opacity. The panel follows the model's panel size and display selection and every screen
// change; click-through follows the model. Show and hide fade over 0.25 s.
//
//   TeleprompterPanelController tele(services, std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
//   tele.show();
//
// Main thread only; never blocks. Every subscription and fade belongs to the controller and
// ends with it.
#pragma once

#include <memory>

#include "app/delegate/PanelController.h"
#include "app/panels/qt/PanelServices.h"
#include "platform/foundation/Observable.h"

namespace cw {

class OutlinedPanelContent;
class PanelWindow;
class RecordingModelFrameSource;
class TeleprompterPanelView;

class TeleprompterPanelController final : public PanelController {
 public:
  static constexpr double kBorderAlphaPerOpacity = 0.25;
  static constexpr double kBorderAlphaMax = 0.22;

  // Configures the panel, subscribes, observes the screens and places the panel.
  TeleprompterPanelController(const PanelServices& services, std::unique_ptr<PanelWindow> panel);
  ~TeleprompterPanelController() override;
  TeleprompterPanelController(const TeleprompterPanelController&) = delete;
  TeleprompterPanelController& operator=(const TeleprompterPanelController&) = delete;

  void show() override;
  void hide() override;
  void applyPlacement() override { positionPanel(); }

  // Places the panel on the selected screen and renews mask and border; nothing without a screen.
  void positionPanel();
  // Mask and border for a panel `width` x `height`, the border alpha from the opacity now.
  void updateBorder(double width, double height);

  [[nodiscard]] PanelWindow& panel() const { return *panel_; }
  [[nodiscard]] TeleprompterPanelView& view() const { return *view_; }
  [[nodiscard]] OutlinedPanelContent& content() const { return *content_; }

  // min(opacity x 0.25, 0.22), limited to 0 and above (NaN: 0).
  [[nodiscard]] static double borderAlpha(double opacity);

 private:
  void configurePanel();
  void observeModel();
  void observeScreenChanges();

  TeleprompterModel& model_;
  Scheduler& mainQueue_;
  const ScreenProvider& screens_;
  std::unique_ptr<RecordingModelFrameSource> frames_;  // outlives the view that reads it
  std::unique_ptr<PanelWindow> panel_;
  OutlinedPanelContent* content_ = nullptr;  // owned by the panel
  TeleprompterPanelView* view_ = nullptr;    // owned by content_
  CancellableBag cancellables_;
  Cancellable screenObserver_;
};

}  // namespace cw
