// SettingsStyle: the colours and fonts of the settings window, in one table: the palette's
// text in its three hierarchical strengths, the accent, the backgrounds, and the system font
// at a size in points (logical pixels).
//
//   painter.setPen(settingsColor(SettingsColor::secondaryText, widget));
//   label->setFont(settingsFont(13));
//
// Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include "platform/ui/ResolvedFont.h"

namespace cw {

enum class SettingsColor {
  primaryText,
  secondaryText,   // the text at 55% strength
  tertiaryText,    // at 30%
  accent,
  windowBackground,
  controlBackground,
  textBackground,
  destructive,     // red for the reset button
  warning,         // orange for the missing-extension mark
  success,         // green: listening, tracking
  caution,         // yellow warning symbols
};

[[nodiscard]] QColor settingsColor(SettingsColor role, const QWidget& widget);
[[nodiscard]] QColor withOpacity(QColor color, double opacity);

[[nodiscard]] inline QFont settingsFont(double points, QFont::Weight weight = QFont::Normal) {
  return systemFontAt(points, weight);
}
[[nodiscard]] inline QFont settingsMonospacedFont(double points) { return monospacedFontAt(points, QFont::Normal); }

// A label of plain text (never rich text) in `font` and `role`.
[[nodiscard]] QLabel* plainLabel(const QString& text, const QFont& font, SettingsColor role, QWidget* parent = nullptr);
void setTextRole(QLabel& label, SettingsColor role);

}  // namespace cw
