// RowDivider: the one-point line between the rows of a settings section, in the text colour
// at 12%, inset `inset` points at both ends.
//
//   section->addRow(new RowDivider);      // 2 points in from each side
//
// Main thread only.
#pragma once

#include <QWidget>

namespace cw {

class RowDivider final : public QWidget {
 public:
  explicit RowDivider(int inset = 2, QWidget* parent = nullptr);
  [[nodiscard]] int inset() const { return inset_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int inset_;
};

}  // namespace cw
