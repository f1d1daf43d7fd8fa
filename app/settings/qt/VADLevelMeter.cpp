/*
 * Draws the level strip and the meter around it. VADLevelMeter::setLevel passes the level to the
 * strip and sets the dot colour and the state text from the same listening flag. The constructor
 * goes through setLevel as well, so the three parts always agree.
 */
#include "app/settings/qt/VADLevelMeter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/settings/LevelMeter.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/SymbolView.h"

namespace cw {

LevelStrip::LevelStrip(QWidget* parent) : QWidget(parent) {
  setFixedHeight(static_cast<int>(kLevelBarHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LevelStrip::setLevel(float rms, bool listening) {
  rms_ = rms;
  listening_ = listening;
  // update schedules a repaint rather than painting at once.
  update();
}

// levelBarWidth maps the RMS value onto the strip's current width; while not listening the width
// is 0, whatever rms holds.
double LevelStrip::capsuleWidth() const { return listening_ ? levelBarWidth(rms_, width()) : 0; }

void LevelStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A radius of half the height gives round ends to both the track and the capsule.
  const double radius = height() / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(settingsColor(SettingsColor::secondaryText, *this), 0.12));
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  // While idle, only the faint track is drawn.
  if (!listening_) return;
  const QRectF level(0, 0, capsuleWidth(), height());
  const QColor green = settingsColor(SettingsColor::success, *this);
  // Horizontal gradient across the capsule, from 70% opacity at the left to the full green at the
  // right.
  QLinearGradient gradient(level.topLeft(), level.topRight());
  gradient.setColorAt(0, withOpacity(green, 0.7));
  gradient.setColorAt(1, green);
  p.setBrush(gradient);
  p.drawRoundedRect(level, radius, radius);
}

VADLevelMeter::VADLevelMeter(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 0);
  layout->setSpacing(5);
  auto* status = new QHBoxLayout;
  status->setSpacing(6);
  status->addWidget(new SymbolView("mic.fill", 12, settingsColor(SettingsColor::warning, *this), this));
  status->addWidget(plainLabel("Mic level", settingsFont(12), SettingsColor::primaryText, this));
  status->addStretch(1);
  dot_ = new StatusDot(QColor(), 6, this);
  status->addWidget(dot_);
  state_ = plainLabel(QString(), settingsFont(10), SettingsColor::secondaryText, this);
  status->addWidget(state_);
  layout->addLayout(status);
  strip_ = new LevelStrip(this);
  layout->addWidget(strip_);
  auto* scale = new QHBoxLayout;
  scale->addWidget(plainLabel("quiet", settingsFont(9), SettingsColor::tertiaryText, this));
  scale->addStretch(1);
  scale->addWidget(plainLabel("loud", settingsFont(9), SettingsColor::tertiaryText, this));
  layout->addLayout(scale);
  // Starts idle at zero, so the dot and the state text are set before the first level arrives.
  setLevel(0, false);
}

void VADLevelMeter::setLevel(float rms, bool listening) {
  strip_->setLevel(rms, listening);
  dot_->setColor(listening ? settingsColor(SettingsColor::success, *this)
                           : withOpacity(settingsColor(SettingsColor::secondaryText, *this), 0.35));
  state_->setText(listening ? kMeterListening : kMeterIdle);
}

}  // namespace cw
