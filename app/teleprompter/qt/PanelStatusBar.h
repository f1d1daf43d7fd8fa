// PanelStatusBar: the 36-point strip along the bottom of both teleprompter views, with 4
// points of clear space above it: the grey bar gradient, the green progress line, the
// control-panels button, five slot dots midway between the button and the read-out of the
// time left and reading speed, and the two resize handles. The notch view uses it with other
// insets. The host view paints it (inside its own clip and outline) and owns it; the handles
// and the button are child widgets of the host.
//
// The progress line and the read-out are sampled on schedules of their own, at most every
// 0.1 s and 0.25 s and only while the script plays or scrubs; the host's faster frames only
// repaint what was sampled last. A model change samples both again.
//
//   PanelStatusBar bar(*this, model, engine, clock, mainQueue, kPanelStatusBarInsets);
//   bar.setStripRect(QRectF(0, height() - 36, width(), 36));
//   bar.paint(painter);
//
// Main thread only. Model, engine, clock and queue must outlive the bar.
#pragma once

#include <QFont>
#include <QRectF>
#include <array>
#include <string>

#include "app/panels/PanelResizeDrag.h"
#include "app/teleprompter/StatusBar.h"
#include "app/teleprompter/ViewTimeline.h"
#include "platform/ui/RedrawSchedule.h"

class QPainter;
class QWidget;

namespace cw {

class TeleprompterModel;
class ScrollEngine;
class PanelResizeHandle;
class ControlPanelsToggleButton;

class PanelStatusBar {
 public:
  PanelStatusBar(QWidget& host, TeleprompterModel& model, const ScrollEngine& engine, const Clock& clock,
                 Scheduler& mainQueue, StatusBarInsets insets);
  ~PanelStatusBar();
  PanelStatusBar(const PanelStatusBar&) = delete;
  PanelStatusBar& operator=(const PanelStatusBar&) = delete;

  // The 36-point strip in host coordinates; places the handles and the button.
  void setStripRect(const QRectF& strip);
  [[nodiscard]] QRectF stripRect() const { return strip_; }

  // After a model change, a new text height or the host shown or hidden: samples both parts
  // at the clock's now and runs or pauses their schedules (paused while the host is hidden).
  void sync();
  void paint(QPainter& painter) const;

  [[nodiscard]] const std::string& readoutText() const { return readout_; }
  [[nodiscard]] double progressLength() const { return progressLength_; }
  [[nodiscard]] QRectF progressRect() const;  // the line as drawn now (zero width: none)
  [[nodiscard]] QRectF slotDotRect(int index) const;
  [[nodiscard]] RGBAColor slotDotColor(int index) const;
  [[nodiscard]] QRectF readoutRect() const { return readoutRect_; }
  [[nodiscard]] double readoutScale() const { return readoutScale_; }  // 1, or down to 0.75 when short of room
  [[nodiscard]] bool isRunning(ViewTimeline timeline) const;
  [[nodiscard]] PanelResizeHandle& handle(PanelResizeCorner corner) const;
  [[nodiscard]] ControlPanelsToggleButton& toggleButton() const { return *toggle_; }

 private:
  void sampleProgress(MonoTime t);
  void sampleReadout(MonoTime t);
  void placeRow();
  [[nodiscard]] double offsetAt(MonoTime t) const;
  [[nodiscard]] QRectF progressTrack() const;  // where the line can be, a little larger

  QWidget& host_;
  TeleprompterModel& model_;
  const ScrollEngine& engine_;
  const Clock& clock_;
  StatusBarInsets insets_;
  QRectF strip_;
  QFont readoutFont_;

  PanelResizeHandle* left_;
  PanelResizeHandle* right_;
  ControlPanelsToggleButton* toggle_;

  double progressLength_ = 0;
  std::string readout_;
  double readoutScale_ = 1;
  QRectF readoutRect_;
  double dotsLeft_ = 0;
  std::array<RGBAColor, 5> dots_{};

  RedrawSchedule progressSchedule_;
  RedrawSchedule readoutSchedule_;
};

}  // namespace cw
