/*
 * Paints a checkable button as a pill with a white round knob: when checked, the pill takes the
 * palette's highlight and the knob sits at the right end.
 */
#include "app/widgets/qt/SwitchToggle.h"

#include <QPainter>

namespace cw {
namespace {
constexpr double kOffTrackOpacity = 0.18;  // of the window text
}  // namespace

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchToggle::sizeHint() const { return {26, 15}; }

void SwitchToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the antialiased edge stays inside the widget; at the 26 x 15 hint,
  // the track is 25 x 14 with radius 7.
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = track.height() / 2;
  QColor off = palette().color(QPalette::WindowText);
  off.setAlphaF(static_cast<float>(off.alphaF() * kOffTrackOpacity));
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? palette().color(QPalette::Highlight) : off);
  p.drawRoundedRect(track, radius, radius);
  // On a 14-high track the knob is 11, leaving a 1.5 margin above, below and at its end.
  const double knob = track.height() - 3;
  const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

}  // namespace cw
