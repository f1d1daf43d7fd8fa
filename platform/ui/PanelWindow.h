// PanelWindow: a frameless window that floats above ordinary windows, for the teleprompter's
// panels. Two kinds:
//  - floating: a tool window that stays on top and is not activated when shown; on X11 it asks
//    for every desktop (_NET_WM_DESKTOP 0xFFFFFFFF) before each map, best effort;
//  - overlay: an override-redirect window (outside the window manager, above the top bar).
// A left or right press on either raises and activates it before the press reaches its content,
// so the application's keys work from then on; nothing else activates a panel. Tooltips of its
// content show while the panel is inactive.
// Both have a translucent background. Alpha is logical: alpha() is the value last set, applied
// to the window's opacity as far as the system allows. Fades step on the given scheduler.
// Every alpha or ordering call (setAlpha, orderFront, orderOut, animateAlpha, fadeIn, fadeOut)
// supersedes a fade in progress: its remaining steps and its completion never run.
// Hiding from screen capture cannot be done on X11 or Wayland: supportsHideFromCapture() is false.
//
//   PanelWindow panel(PanelWindow::Kind::floating, mainQueue);
//   panel.setContent(view);
//   panel.setFrame({550, 0, 500, 92});
//   panel.fadeIn(durationFromSeconds(0.25));
//
// Every member: main thread; never blocks (the first X11 desktop request waits for one X round
// trip to look up its atom).
#pragma once

#include <functional>

#include <QWidget>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/AlphaFade.h"

namespace cw {

class PanelWindow : public QWidget {
 public:
  enum class Kind { floating, overlay };

  PanelWindow(Kind kind, Scheduler& mainQueue, QWidget* parent = nullptr);
  ~PanelWindow() override;

  [[nodiscard]] Kind kind() const { return kind_; }

  // The content fills the panel and follows its size; it never changes the panel's size.
  // The panel takes ownership; a previous content is deleted.
  void setContent(QWidget* content);
  [[nodiscard]] QWidget* content() const { return content_; }

  // Global logical pixels, y-down; edges rounded to whole pixels.
  void setFrame(const Rect& frame);
  [[nodiscard]] Rect frame() const;

  // Shows the panel above the others without activating it (floating) or shows and raises it
  // (overlay).
  void orderFront();
  void orderOut();
  [[nodiscard]] bool isOrderedIn() const { return isVisible(); }

  [[nodiscard]] double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  // Moves alpha from its current value to `to` over `duration`; `done` runs at the end unless
  // superseded.
  void animateAlpha(double to, Duration duration, std::function<void()> done = {});
  [[nodiscard]] bool isFading() const { return fade_.isRunning(); }
  // Alpha 0, order front, then alpha to 1 over `duration`.
  void fadeIn(Duration duration);
  // Alpha to 0 over `duration`, then order out and alpha back to 1.
  void fadeOut(Duration duration);

  // Clicks pass through to whatever lies beneath (Qt::WindowTransparentForInput), changed at
  // run time without hiding the panel.
  void setClickThrough(bool on);
  [[nodiscard]] bool isClickThrough() const;

  [[nodiscard]] static constexpr bool supportsHideFromCapture() { return false; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyAlpha(double alpha);

  Kind kind_;
  AlphaFade fade_;
  double alpha_ = 1.0;
  QWidget* content_ = nullptr;
};

}  // namespace cw
