/*
 * Draws a faint full ring with a 100-degree arc over it, and moves the arc one of twelve steps
 * every 80 ms, repainting each time. The timer runs only between the show and hide events.
 */
#include "app/settings/qt/BusyIndicator.h"

#include <QPainter>

#include "app/settings/qt/SettingsStyle.h"

namespace cw {
namespace {
constexpr int kSpinnerSide = 16;          // points
constexpr int kSpinnerStepMs = 80;
constexpr int kSpinnerStepsPerTurn = 12;
}  // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSpinnerSide, kSpinnerSide);
  timer_.setInterval(kSpinnerStepMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kSpinnerStepsPerTurn;
    update();
  });
}

void BusyIndicator::showEvent(QShowEvent*) { timer_.start(); }
void BusyIndicator::hideEvent(QHideEvent*) { timer_.stop(); }

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setPen(QPen(withOpacity(settingsColor(SettingsColor::secondaryText, *this), 0.3), 2));
  p.drawEllipse(ring);
  p.setPen(QPen(settingsColor(SettingsColor::secondaryText, *this), 2, Qt::SolidLine, Qt::RoundCap));
  // Qt angles: sixteenths of a degree, counter-clockwise; the arc turns clockwise.
  const int start = (90 - step_ * 360 / kSpinnerStepsPerTurn) * 16;
  // Step 0 starts at 90 degrees, the top, and each step moves 30 degrees clockwise, so step 3
  // starts at 0, three o'clock; the negative span sweeps 100 degrees clockwise from there.
  p.drawArc(ring, start, -100 * 16);
}

}  // namespace cw
