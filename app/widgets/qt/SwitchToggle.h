// SwitchToggle: a switch in the mini size, a pill with a knob, filled with the palette's accent
// when on. The settings' toggle rows and the recording panel's enhancement switch use it.
//
//   auto* on = new SwitchToggle(parent);
//   QObject::connect(on, &QAbstractButton::toggled, ...);
//
// Main thread only.
#pragma once

#include <QAbstractButton>

namespace cw {

class SwitchToggle final : public QAbstractButton {
 public:
  explicit SwitchToggle(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace cw
