// BusyIndicator: the small indeterminate progress indicator: a turning arc, 16 by 16 points.
// It turns only while shown.
//
//   auto* spinner = new BusyIndicator;
//   spinner->setVisible(checking);
//
// Main thread only.
#pragma once

#include <QTimer>
#include <QWidget>

namespace cw {

class BusyIndicator final : public QWidget {
 public:
  explicit BusyIndicator(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  int step_ = 0;
};

}  // namespace cw
