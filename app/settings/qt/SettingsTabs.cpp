// The makers of the settings tabs; the tabs that are not built yet show an empty area.
#include "app/settings/qt/ScriptTab.h"
#include "app/settings/qt/SettingsTabFactory.h"

namespace cw {

SettingsTabFactory defaultSettingsTabs() {
  SettingsTabFactory tabs;
  tabs.set(NavItem::script, [](const SettingsTabContext& c) {
    return new ScriptTab(c.services.model, c.services.scriptFilePicker);
  });
  return tabs;
}

}  // namespace cw
