/*
 * Draws a one-point horizontal line spanning the width minus `inset_` at each end, in primary text
 * at 12% opacity.
 */
#include "app/settings/qt/DividerLine.h"

#include <QPainter>

#include "app/settings/qt/SettingsStyle.h"

namespace cw {

DividerLine::DividerLine(int inset, QWidget* parent) : QWidget(parent), inset_(inset) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DividerLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect().adjusted(inset_, 0, -inset_, 0), withOpacity(settingsColor(SettingsColor::primaryText, *this), 0.12));
}

}  // namespace cw
