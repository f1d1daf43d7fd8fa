/*
 * Wraps paintSymbol two ways: a fixed square widget that repaints when its name or tint changes,
 * and symbolIcon, which renders the symbol into icon pixmaps. Both take the square's side as
 * points × kSymbolBoxPerPoint, rounded up.
 */
#include "app/settings/qt/SymbolView.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "platform/ui/SymbolIcons.h"

namespace cw {

SymbolView::SymbolView(std::string name, double points, QColor tint, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), tint_(tint) {
  const int side = static_cast<int>(std::ceil(points * kSymbolBoxPerPoint));
  setFixedSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintSymbol(p, name_, QRectF(rect()), tint_);
}

void SymbolView::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void SymbolView::setName(std::string name) {
  name_ = std::move(name);
  update();
}

QIcon symbolIcon(std::string_view name, double points, const QColor& tint) {
  QIcon icon;
  const int side = static_cast<int>(std::ceil(points * kSymbolBoxPerPoint));
  for (int ratio : {1, 2}) {
    // Each pixmap holds side × ratio device pixels with a device pixel ratio equal to ratio, so
    // painting the side × side logical rectangle fills the pixmap at that ratio's detail.
    QPixmap pixmap(side * ratio, side * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // The fill comes first because a new QPixmap starts with uninitialized contents.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintSymbol(p, name, QRectF(0, 0, side, side), tint);
    // The painter is ended before the pixmap is added to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace cw
