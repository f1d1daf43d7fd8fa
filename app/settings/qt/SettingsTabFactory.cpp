#include "app/settings/qt/SettingsTabFactory.h"

namespace cw {

// Finds the tab's maker by its enum index; a missing maker or a null view gives a new empty
// QWidget instead.
QWidget* SettingsTabFactory::make(NavItem tab, const SettingsTabContext& context) const {
  const SettingsTabMaker& maker = makers_[static_cast<std::size_t>(tab)];
  QWidget* view = maker ? maker(context) : nullptr;
  return view ? view : new QWidget;
}

}  // namespace cw
