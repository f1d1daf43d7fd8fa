// DividerLine: a tab's one-point horizontal separator, inset `inset` points left and right.
//
//   section->addRow(new DividerLine(2));
//
// Main thread only.
#pragma once

#include <QWidget>

namespace cw {

class DividerLine final : public QWidget {
 public:
  explicit DividerLine(int inset = 0, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int inset_;
};

}  // namespace cw
