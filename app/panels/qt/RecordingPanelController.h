// RecordingPanelController: the recording panel right of the teleprompter (248 wide; 36 high,
// or 206 while expanded and the full preview is not showing) and the 440-wide full-size
// camera preview panel that hangs 12 points below it, 14 in from its left edge, as high as
// the camera's aspect ratio asks (247.5 without a usable ratio). The preview panel exists from
// construction on and shows while the recording model's isFullPreviewShowing holds. Each
// window is cut to its outline with its shape mask (the recording panel's flared bar, the
// preview's corners of radius 12), renewed at every placement, so the see-through corners
// catch no clicks. Both follow the model's panel size, notch mode and display selection, the
// recording model's expansion, preview flag and frame aspect ratio, and every screen change.
// Show and hide fade over 0.25 s; a hide takes the preview with it.
//
//   RecordingPanelController rec(services, std::make_unique<PanelWindow>(PanelWindow::Kind::floating, main));
//   rec.show();
//
// Main thread only; never blocks. Every subscription, fade and the preview's close callback
// belong to the controller and do nothing once it is gone.
#pragma once

#include <memory>

#include "app/delegate/PanelController.h"
#include "app/panels/qt/PanelServices.h"
#include "app/panels/qt/RecordingPanelContent.h"
#include "platform/foundation/Observable.h"

namespace cw {

class PanelWindow;
class RecordingModelFrameSource;

class RecordingPanelController final : public PanelController {
 public:
  static constexpr double kFullPreviewInitialHeight = 200;  // points, until the first placement

  // Configures the panel, makes the preview panel, subscribes, observes the screens and
  // places both. Empty members of `content` get stand-in views.
  RecordingPanelController(const PanelServices& services, std::unique_ptr<PanelWindow> panel,
                           RecordingPanelContent content = {});
  ~RecordingPanelController() override;
  RecordingPanelController(const RecordingPanelController&) = delete;
  RecordingPanelController& operator=(const RecordingPanelController&) = delete;

  void show() override;
  void hide() override;
  void applyPlacement() override { positionPanels(); }

  // Places the recording panel and, while the preview is showing, the preview panel, and
  // renews their masks; nothing without a screen.
  void positionPanels();
  void showFullPreview();
  void hideFullPreview();
  void onFullPreviewShowingChanged(bool showing);
  // The preview's close action: the recording model's isFullPreviewShowing becomes false.
  void closeFullPreview();

  [[nodiscard]] PanelWindow& panel() const { return *panel_; }
  [[nodiscard]] PanelWindow* fullPreviewPanel() const { return fullPreviewPanel_.get(); }

 private:
  void configurePanel();
  void makeFullPreviewPanel();
  void observeModels();
  void observeScreenChanges();

  TeleprompterModel& teleprompterModel_;
  RecordingModel& recordingModel_;
  Scheduler& mainQueue_;
  const ScreenProvider& screens_;
  RecordingPanelContent content_;
  std::unique_ptr<RecordingModelFrameSource> frames_;  // outlives the stand-in preview
  std::unique_ptr<PanelWindow> panel_;
  std::unique_ptr<PanelWindow> fullPreviewPanel_;
  CancellableBag cancellables_;
  Cancellable screenObserver_;
  // The close callback holds this weakly; it goes first.
  std::shared_ptr<RecordingPanelController*> self_;
};

}  // namespace cw
