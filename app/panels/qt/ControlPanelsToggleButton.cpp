/*
 * Paints the status-bar toggle from a look built from the cached visibility and the hover state. A
 * subscription held in token_ keeps that cache in step with the model's controlPanelsVisible. The
 * click changes the model, and the subscription, not the click, updates the button.
 */
#include "app/panels/qt/ControlPanelsToggleButton.h"

#include <QPainter>

#include "app/model/TeleprompterModel.h"
#include "app/widgets/qt/CtrlButton.h"
#include "app/widgets/qt/ViewColor.h"

namespace cw {

ControlPanelsToggleButton::ControlPanelsToggleButton(TeleprompterModel& model, QWidget* parent)
    : PaintedButton(parent), model_(model) {
  setFixedSize(static_cast<int>(kToggleButtonSize), static_cast<int>(kToggleButtonSize));
  setHoverCursor(Qt::PointingHandCursor);
  setAction([this] { toggleControlPanels(model_); });
  // Seeds the cache before subscribing, so the tooltip and the first paint match the model before
  // any change arrives.
  follow(model.controlPanelsVisible()());
  // The delivered value is the new one (the model stores it after delivery).
  token_ = model.controlPanelsVisible().changes().sink([this](bool v) { follow(v); });
}

void ControlPanelsToggleButton::follow(bool controlPanelsVisible) {
  visible_ = controlPanelsVisible;
  // The tooltip text depends on visible_, so it is reset on every change.
  setToolTip(QString::fromStdString(look().help));
  update();
}

// Hover only changes the look's colours, so a repaint is enough.
void ControlPanelsToggleButton::hoverChanged(bool) { update(); }

void ControlPanelsToggleButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ControlPanelsToggleModel l = look();
  paintSymbolButton(painter, QRectF(rect()), l.symbol, toQColor(l.symbolColor), toQColor(l.backgroundColor),
                    kToggleSymbolSize, kToggleButtonCornerRadius);
}

}  // namespace cw
