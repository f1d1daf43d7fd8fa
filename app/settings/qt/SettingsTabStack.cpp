/*
 * Stacks tab views top to bottom with fixed padding and spacing, pinned to the top so that spare
 * height stays below them.
 */
#include "app/settings/qt/SettingsTabStack.h"

namespace cw {

SettingsTabStack::SettingsTabStack(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(kTabStackPadding, kTabStackPadding, kTabStackPadding, kTabStackPadding);
  layout_->setSpacing(kTabStackSpacing);
  layout_->setAlignment(Qt::AlignTop);
}

void SettingsTabStack::addView(QWidget* view) { layout_->addWidget(view); }

}  // namespace cw
