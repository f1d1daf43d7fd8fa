// ProminentButton: a bordered prominent button: its label in white on a rounded fill of its
// tint (the accent, or red for a stop), faded while disabled.
//
//   auto* button = new ProminentButton("Start");
//   button->setTint(settingsColor(SettingsColor::accent, *button));
//
// Main thread only.
#pragma once

#include <QColor>
#include <QPushButton>

namespace cw {

class ProminentButton final : public QPushButton {
 public:
  explicit ProminentButton(const QString& title, bool small = false, QWidget* parent = nullptr);
  [[nodiscard]] const QColor& tint() const { return tint_; }
  void setTint(const QColor& tint);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor tint_;
  bool small_;
};

}  // namespace cw
