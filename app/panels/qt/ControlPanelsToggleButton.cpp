#include "app/panels/qt/ControlPanelsToggleButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/model/TeleprompterModel.h"
#include "app/panels/qt/CtrlButton.h"
#include "app/teleprompter/qt/ViewColor.h"

namespace cw {

ControlPanelsToggleButton::ControlPanelsToggleButton(TeleprompterModel& model, QWidget* parent)
    : PaintedWidget(parent), model_(model) {
  setFixedSize(static_cast<int>(kToggleButtonSize), static_cast<int>(kToggleButtonSize));
  setHoverCursor(Qt::PointingHandCursor);
  follow(model.controlPanelsVisible()());
  // The delivered value is the new one (the model stores it after delivery).
  token_ = model.controlPanelsVisible().changes().sink([this](bool v) { follow(v); });
}

void ControlPanelsToggleButton::follow(bool controlPanelsVisible) {
  visible_ = controlPanelsVisible;
  setToolTip(QString::fromStdString(look().help));
  update();
}

void ControlPanelsToggleButton::hoverChanged(bool) { update(); }

void ControlPanelsToggleButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ControlPanelsToggleModel l = look();
  paintSymbolButton(painter, QRectF(rect()), l.symbol, toQColor(l.symbolColor), toQColor(l.backgroundColor),
                    kToggleSymbolSize, kToggleButtonCornerRadius);
}

void ControlPanelsToggleButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void ControlPanelsToggleButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const bool click = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) toggleControlPanels(model_);
}

}  // namespace cw
