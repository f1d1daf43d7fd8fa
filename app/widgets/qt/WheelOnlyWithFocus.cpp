#include "app/widgets/qt/WheelOnlyWithFocus.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace cw {
namespace {

class WheelGate final : public QObject {
 public:
  explicit WheelGate(QWidget& control) : QObject(&control), control_(control) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &control_ || event->type() != QEvent::Wheel || control_.hasFocus()) return false;
    // Ignored and filtered: Qt then offers the wheel to the parents, up to the scroll view.
    event->ignore();
    return true;
  }

 private:
  QWidget& control_;
};

}  // namespace

void wheelOnlyWithFocus(QWidget& control) {
  if (control.focusPolicy() != Qt::NoFocus) control.setFocusPolicy(Qt::StrongFocus);
  control.installEventFilter(new WheelGate(control));
}

}  // namespace cw
