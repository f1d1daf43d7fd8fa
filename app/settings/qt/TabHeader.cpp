/*
 * Builds the header column: a title label, plus a subtitle label only when the subtitle text is
 * non-empty, otherwise subtitle_ stays null. The fixed vertical size policy keeps the header at
 * its hinted height in a tab's stack.
 */
#include "app/settings/qt/TabHeader.h"

#include <QVBoxLayout>

#include "app/settings/qt/SettingsStyle.h"

namespace cw {

TabHeader::TabHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(2);
  title_ = plainLabel(title, settingsFont(16, QFont::DemiBold), SettingsColor::primaryText, this);
  layout->addWidget(title_);
  if (!subtitle.isEmpty()) {
    subtitle_ = plainLabel(subtitle, settingsFont(12), SettingsColor::secondaryText, this);
    layout->addWidget(subtitle_);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

}  // namespace cw
