/*
 * Draws the one-pixel divider between settings rows: fixed height, horizontally expanding, filled
 * in the primary text colour at 12% opacity.
 */
#include "app/settings/qt/RowDivider.h"

#include <QPainter>

#include "app/settings/qt/SettingsStyle.h"

namespace cw {

RowDivider::RowDivider(int inset, QWidget* parent) : QWidget(parent), inset_(inset) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only the ends move in: on a 300-wide divider with inset 2, x 2 through 297 are filled.
  p.fillRect(rect().adjusted(inset_, 0, -inset_, 0), withOpacity(settingsColor(SettingsColor::primaryText, *this), 0.12));
}

}  // namespace cw
