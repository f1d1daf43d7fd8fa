/*
 * Paints the bordered section box and assembles a section: an optional heading, then the box,
 * whose padded inner layout receives rows in the order addRow is called.
 */
#include "app/settings/qt/SettingsSection.h"

#include <QPainter>

#include "app/settings/qt/SettingsStyle.h"

namespace cw {

void SettingsSectionBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), settingsColor(SettingsColor::windowBackground, *this));
  p.setPen(QPen(withOpacity(settingsColor(SettingsColor::secondaryText, *this), 0.20), 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset keeps the one-pixel border inside the widget on whole pixels.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

SettingsSection::SettingsSection(const std::optional<QString>& title, bool compact, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (title) {
    heading_ = plainLabel(*title, settingsFont(12, QFont::Medium), SettingsColor::secondaryText, this);
    // A bottom margin of 4 (compact) or 6 separates the heading from the box.
    heading_->setContentsMargins(0, 0, 0, compact ? 4 : 6);
    layout->addWidget(heading_);
  }
  box_ = new SettingsSectionBox(this);
  rows_ = new QVBoxLayout(box_);
  const int padding = compact ? 8 : 12;
  rows_->setContentsMargins(padding, padding, padding, padding);
  rows_->setSpacing(0);
  layout->addWidget(box_);
}

// Rows go into the box's layout, not the outer one, so they share its padding, background and
// border.
void SettingsSection::addRow(QWidget* row) { rows_->addWidget(row); }

}  // namespace cw
