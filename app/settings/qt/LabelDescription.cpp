/*
 * Makes a description label: plain text so markup shows literally, 11 points, wrapped, in the
 * tertiary text colour.
 */
#include "app/settings/qt/LabelDescription.h"

#include "app/settings/qt/SettingsStyle.h"

namespace cw {

LabelDescription::LabelDescription(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setText(text);
  setFont(settingsFont(11));
  setWordWrap(true);
  setTextRole(*this, SettingsColor::tertiaryText);
}

}  // namespace cw
