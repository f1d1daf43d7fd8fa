// NotchTeleprompterView: the whole content of the notch panel, hanging from the camera
// housing and outlined by a NotchShape. Top to bottom: a clear band as high as the housing,
// the 3-point countdown strip, the script area with everything that remains, 4 points of
// space and the 36-point control bar (the status bar with the notch's insets). Behind the
// rows: the panel colour filled into the outline, the eyeline camera picture and the top
// fade; the whole is clipped to the outline and edged with a faint line over everything.
// Clicks anywhere in the rectangle reach the view, the cut-away corners too.
//
// Four schedules redraw its parts, each only while it can change: the script 60 times a
// second while playing, counting down or scrubbing; the countdown bar 30 times a second while
// counting down; the progress line 10 and the read-out 4 times a second while playing or
// scrubbing.
//
//   NotchTeleprompterView view({model, &frames, clock, mainQueue, fonts}, NotchShape{19, 24});
//
// Main thread only. Every service must outlive the view.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/capture/qt/ScaledFrameCache.h"
#include "app/panels/NotchShape.h"
#include "app/teleprompter/NotchLayout.h"
#include "app/teleprompter/ScrollChangeHandlers.h"
#include "app/teleprompter/ScrollEngine.h"
#include "app/teleprompter/ViewTimeline.h"
#include "app/teleprompter/qt/ScriptAreaPainter.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "platform/foundation/CoalescedSync.h"
#include "platform/ui/RedrawSchedule.h"

namespace cw {

class NotchTeleprompterView : public QWidget {
 public:
  NotchTeleprompterView(TeleprompterViewServices services, NotchShape shape, double textHeight = 0,
                        double pixelOffset = 0, std::optional<MonoTime> anchorDate = std::nullopt,
                        QWidget* parent = nullptr);
  ~NotchTeleprompterView() override;

  [[nodiscard]] const ScrollEngine& engine() const { return engine_; }
  [[nodiscard]] double textHeight() const { return engine_.textHeight(); }
  [[nodiscard]] double currentOffset(MonoTime t) const;
  [[nodiscard]] double countdownFraction(MonoTime t) const;
  [[nodiscard]] bool isTimelineRunning(ViewTimeline timeline) const;
  [[nodiscard]] const PanelStatusBar& statusBar() const { return *statusBar_; }
  [[nodiscard]] PanelStatusBar& statusBar() { return *statusBar_; }
  [[nodiscard]] const NotchShape& shape() const { return shape_; }
  void setShape(NotchShape shape);
  // The rows for the view's size and the selected screen's housing now.
  [[nodiscard]] NotchRows rows() const;

  void sync();
  // Run by a double-click on the eyeline picture (while it shows): the full-size preview.
  void setOnEyelineDoubleClick(std::function<void()> handler) { onEyelineDoubleClick_ = std::move(handler); }
  void paintContent(QPainter& painter, MonoTime t);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void layoutText(double areaWidth);
  bool placeControlBar();  // true when the bar moved

  TeleprompterModel& model_;
  const PreviewFrameSource* preview_;
  const Clock& clock_;
  NotchShape shape_;
  ScrollEngine engine_;
  ScrollChangeHandlers handlers_;
  ScriptAreaPainter script_;
  ScaledFrameCache frameCache_;  // the eyeline picture between scroll frames
  RedrawSchedule scrollSchedule_;
  RedrawSchedule countdownSchedule_;
  std::unique_ptr<PanelStatusBar> statusBar_;
  CoalescedSync sync_;
  std::function<void()> onEyelineDoubleClick_;
  CancellableBag tokens_;
};

}  // namespace cw
