/*
 * Paints a fixed-size push button entirely by hand. The constructor picks the font size from
 * `small` and starts the tint at the accent colour. `sizeHint` pads the label's text metrics.
 * `paintEvent` fills a rounded rectangle with the tint at an opacity that follows the button's
 * state, then draws the label in white on top.
 */
#include "app/settings/qt/ProminentButton.h"

#include <QPainter>

#include "app/settings/qt/SettingsStyle.h"

namespace cw {
namespace {
constexpr double kProminentRegularPoints = 13;
constexpr double kProminentSmallPoints = 11;
constexpr double kProminentCornerRadius = 6;
}  // namespace

ProminentButton::ProminentButton(const QString& title, bool small, QWidget* parent)
    : QPushButton(title, parent), small_(small) {
  setFont(settingsFont(small ? kProminentSmallPoints : kProminentRegularPoints));
  tint_ = settingsColor(SettingsColor::accent, *this);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProminentButton::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

QSize ProminentButton::sizeHint() const {
  const QFontMetrics m(font());
  // Padding on each side: a regular button grows by 24 points in width and 10 in height over its
  // text, a small one by 16 and 6.
  const int padX = small_ ? 8 : 12;
  const int padY = small_ ? 3 : 5;
  return {m.horizontalAdvance(text()) + 2 * padX, m.height() + 2 * padY};
}

void ProminentButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Pressed fades the fill to 80%. Disabled gives 45% whether or not the button is pressed.
  const double opacity = isEnabled() ? (isDown() ? 0.8 : 1.0) : 0.45;
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(tint_, opacity));
  p.drawRoundedRect(QRectF(rect()), kProminentCornerRadius, kProminentCornerRadius);
  p.setPen(withOpacity(QColor(Qt::white), isEnabled() ? 1.0 : 0.7));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace cw
