// ControlsPanelView: the small floating bar that drives playback with the mouse: settings,
// restart, scrub backwards, play/pause (or start/stop listening in the voice modes) and scrub
// forwards, with two separators. A 248 x 36 frame centred in the view, filled with the bar
// gradient, clipped to its flared outline and edged with white at 0.18. The buttons follow
// the model one turn after each change (icons, tooltips, highlights, orange styling).
//
//   ControlsPanelView view(model, FlaredPanelShape{12}, mainQueue, NotificationCenter::defaultCenter());
//
// Main thread only. Model, queue and centre must outlive the view.
#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "app/panels/ControlsPanelModel.h"
#include "app/panels/FlaredPanelShape.h"
#include "platform/foundation/CoalescedSync.h"
#include "platform/foundation/Observable.h"

namespace cw {

class CtrlButton;
class NotificationCenter;
class TeleprompterModel;

class ControlsPanelView : public QWidget {
 public:
  static constexpr int kButtonCount = 5;

  ControlsPanelView(TeleprompterModel& model, FlaredPanelShape shape, Scheduler& mainQueue,
                    NotificationCenter& center, QWidget* parent = nullptr);
  ~ControlsPanelView() override;

  // The buttons left to right (settings, restart, reverse, centre, forward).
  [[nodiscard]] CtrlButton& button(int index) const { return *buttons_[static_cast<std::size_t>(index)]; }
  // The 248 x 36 frame within the view.
  [[nodiscard]] QRectF frameRect() const;
  [[nodiscard]] const FlaredPanelShape& shape() const { return shape_; }

  void sync();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  // Left edges of the seven items in view coordinates.
  [[nodiscard]] std::array<double, 7> itemLefts() const;

  TeleprompterModel& model_;
  FlaredPanelShape shape_;
  NotificationCenter& center_;
  std::array<CtrlButton*, kButtonCount> buttons_{};
  std::vector<ControlsPanelItem> row_;
  QSize placedSize_{-1, -1};
  CoalescedSync sync_;
  Cancellable token_;
};

}  // namespace cw
