// TeleprompterPanelView: the content of the floating teleprompter panel. Back to front: the
// panel colour (fully opaque with the eyeline on, else at the panel opacity), the eyeline
// camera picture (inset 14, corner radius 8, at the camera opacity), the top fade, the script
// moved up by the scroll offset (clipped, faded out below bottomFadeStart, at the eyeline's
// text opacity while the eyeline is on), the orange countdown bar along the top edge, and the
// status bar over all of it along the bottom edge.
//
// The scroll offset comes from the view's own ScrollEngine, folded by the four change
// handlers; the text is laid out for a block as wide as the model's panel width, whatever
// width the view has, and only again when the script or its settings change. The text
// redraws at most 60 times a second while the script plays, counts down or scrubs and the
// view is shown, and not at all otherwise; every model change redraws the view once.
//
//   TeleprompterPanelView view({model, &frames, clock, mainQueue, fonts});
//   panel.setContent(&view);
//
// Main thread only. Every service must outlive the view.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/capture/qt/ScaledFrameCache.h"
#include "app/teleprompter/ScrollChangeHandlers.h"
#include "app/teleprompter/ScrollEngine.h"
#include "app/teleprompter/ViewTimeline.h"
#include "app/teleprompter/qt/ScriptAreaPainter.h"
#include "platform/foundation/CoalescedSync.h"
#include "platform/ui/RedrawSchedule.h"

namespace cw {

class TeleprompterModel;
class PreviewFrameSource;
class PanelStatusBar;

struct TeleprompterViewServices {
  TeleprompterModel& model;
  const PreviewFrameSource* preview;  // the eyeline picture; none: black
  const Clock& clock;                 // the monotonic clock of the anchors
  Scheduler& mainQueue;               // redraw schedules and syncs
  const FontLookup& fonts;
};

class TeleprompterPanelView : public QWidget {
 public:
  // The engine starts at `pixelOffset` with `textHeight`, anchored at `anchorDate` (none: now).
  explicit TeleprompterPanelView(TeleprompterViewServices services, double textHeight = 0, double pixelOffset = 0,
                                 std::optional<MonoTime> anchorDate = std::nullopt, QWidget* parent = nullptr);
  ~TeleprompterPanelView() override;

  [[nodiscard]] const ScrollEngine& engine() const { return engine_; }
  [[nodiscard]] double textHeight() const { return engine_.textHeight(); }
  [[nodiscard]] double currentOffset(MonoTime t) const;
  [[nodiscard]] double countdownFraction(MonoTime t) const;
  [[nodiscard]] bool isTimelineRunning(ViewTimeline timeline) const;
  [[nodiscard]] const PanelStatusBar& statusBar() const { return *statusBar_; }
  [[nodiscard]] PanelStatusBar& statusBar() { return *statusBar_; }
  [[nodiscard]] const ScriptAreaPainter& script() const { return script_; }

  // Reads the model now instead of one turn later (what every model change schedules).
  void sync();
  // Run by a double-click on the eyeline picture (while it shows): the full-size preview.
  void setOnEyelineDoubleClick(std::function<void()> handler) { onEyelineDoubleClick_ = std::move(handler); }
  // The view's own layers at t (without the status bar's child controls), within `dirty`.
  void paintContent(QPainter& painter, MonoTime t, const QRect& dirty);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void layoutText();
  // True when the strip moved.
  bool placeChildren();
  [[nodiscard]] QRect textRegion() const;

  TeleprompterModel& model_;
  const PreviewFrameSource* preview_;
  const Clock& clock_;
  Scheduler& mainQueue_;
  ScrollEngine engine_;
  ScrollChangeHandlers handlers_;  // after the engine it folds
  ScriptAreaPainter script_;
  ScaledFrameCache frameCache_;  // the eyeline picture between scroll frames
  RedrawSchedule scrollSchedule_;
  std::unique_ptr<PanelStatusBar> statusBar_;
  CoalescedSync sync_;
  std::function<void()> onEyelineDoubleClick_;
  CancellableBag tokens_;
};

}  // namespace cw
