/*
 * Paints the panels' square symbol buttons. paintSymbolButton draws an optional rounded square and
 * a centred symbol. CtrlButton keeps a look and repaints when that look or the hover state
 * changes.
 */
#include "app/widgets/qt/CtrlButton.h"

#include <QPainter>
#include <QPainterPath>

#include "app/widgets/qt/ViewColor.h"
#include "platform/ui/SymbolIcons.h"

namespace cw {

void paintSymbolButton(QPainter& painter, const QRectF& rect, const std::string& symbolName, const QColor& symbol,
                       const QColor& background, double symbolPoints, double cornerRadius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A fully transparent background skips the fill, so an idle plain button shows only its symbol.
  if (background.alpha() > 0) {
    QPainterPath square;
    square.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(square, background);
  }
  // The symbol box scales with the point size and is centred on the rect, whatever size the rect
  // has.
  const double side = symbolPoints * kSymbolBoxPerPoint;
  paintSymbol(painter, symbolName, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side),
              symbol);
  painter.restore();
}

CtrlButton::CtrlButton(QWidget* parent) : PaintedButton(parent) {
  // Fixed at 24 by 24.
  setFixedSize(static_cast<int>(kCtrlButtonSize), static_cast<int>(kCtrlButtonSize));
  setHoverCursor(Qt::PointingHandCursor);
}

void CtrlButton::setButton(CtrlButtonLook button, std::function<void()> action) {
  // The tooltip and repaint happen only when the look differs. The action is replaced on every
  // call.
  if (button != button_) {
    button_ = std::move(button);
    setToolTip(QString::fromStdString(button_.help));
    update();
  }
  setAction(std::move(action));
}

// Hover changes both colours, so the button repaints.
void CtrlButton::hoverChanged(bool) { update(); }

void CtrlButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintSymbolButton(painter, QRectF(rect()), button_.icon, toQColor(symbolColor()), toQColor(backgroundColor()),
                    kCtrlButtonSymbolSize, kCtrlButtonCornerRadius);
}

}  // namespace cw
