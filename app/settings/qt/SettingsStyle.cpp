/*
 * Maps each SettingsColor role to a colour from the widget's palette, or to a fixed RGB for the
 * status colours, and builds plain-text labels that carry their role colour in their own palette.
 */
#include "app/settings/qt/SettingsStyle.h"

#include <QPalette>

namespace cw {

// Multiplies the existing alpha, so opacities compound: secondaryText (0.55) drawn at 0.20 ends at
// 0.11 of the text's alpha.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor settingsColor(SettingsColor role, const QWidget& widget) {
  const QPalette& p = widget.palette();
  switch (role) {
    case SettingsColor::primaryText: return p.color(QPalette::WindowText);
    case SettingsColor::secondaryText: return withOpacity(p.color(QPalette::WindowText), 0.55);
    case SettingsColor::tertiaryText: return withOpacity(p.color(QPalette::WindowText), 0.30);
    case SettingsColor::accent: return p.color(QPalette::Highlight);
    case SettingsColor::windowBackground: return p.color(QPalette::Window);
    case SettingsColor::controlBackground: return p.color(QPalette::Button);
    case SettingsColor::textBackground: return p.color(QPalette::Base);
    case SettingsColor::destructive: return QColor(255, 59, 48);
    case SettingsColor::warning: return QColor(255, 149, 0);
    case SettingsColor::success: return QColor(52, 199, 89);
    case SettingsColor::caution: return QColor(255, 204, 0);
  }
  // Reached only for a value outside the listed cases; it falls back to the primary text colour.
  return p.color(QPalette::WindowText);
}

// Resolves the colour once from the label's current palette and stores it as WindowText, so later
// palette changes are not followed.
void setTextRole(QLabel& label, SettingsColor role) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, settingsColor(role, label));
  label.setPalette(palette);
}

QLabel* plainLabel(const QString& text, const QFont& font, SettingsColor role, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Plain-text format keeps any markup in `text` from being interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  setTextRole(*label, role);
  return label;
}

}  // namespace cw
