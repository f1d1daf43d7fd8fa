// SlotButton: one of the script tab's five slot buttons: the slot's number (bold when
// selected) over a dot that is accent-coloured while the slot holds text, on a rounded
// rectangle tinted and outlined in the accent colour when selected.
//
//   auto* b = new SlotButton(2);          // "3"
//   b->setState(/*selected*/ true, /*empty*/ false);
//
// Main thread only.
#pragma once

#include <QAbstractButton>

namespace cw {

class SlotButton final : public QAbstractButton {
 public:
  explicit SlotButton(int index, QWidget* parent = nullptr);

  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] bool isEmpty() const { return empty_; }
  void setState(bool selected, bool empty);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int index_;
  bool selected_ = false;
  bool empty_ = true;
};

}  // namespace cw
