// SettingsTabFactory: how the settings window makes the view of a tab. Each tab has a maker
// that builds a new view from the shared objects it needs; the window calls it every time the
// tab is selected and throws the previous view away, so a tab's own state starts afresh. A tab
// without a maker shows an empty detail area.
//
// A tab plugs in by adding its maker in defaultSettingsTabs() (SettingsTabs.cpp):
//
//   tabs.set(NavItem::text, [](const SettingsTabContext& c) {
//     return new TextTab(c.services.model);
//   });
//
// The view is shown in the detail area anchored at its top-left corner: it takes the whole
// area in each direction where its size policy expands, else its size hint. The context's
// `windowHidden` fires each time the settings window hides (a key capture in progress ends
// there).
//
// Main thread only.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "app/settings/NavItem.h"
#include "app/settings/qt/SettingsServices.h"
#include "platform/foundation/Observable.h"

namespace cw {

struct SettingsTabContext {
  const SettingsServices& services;
  Publisher<Unit> windowHidden;
};

using SettingsTabMaker = std::function<QWidget*(const SettingsTabContext&)>;

class SettingsTabFactory {
 public:
  void set(NavItem tab, SettingsTabMaker maker) { makers_[static_cast<std::size_t>(tab)] = std::move(maker); }
  [[nodiscard]] bool has(NavItem tab) const { return static_cast<bool>(makers_[static_cast<std::size_t>(tab)]); }
  // A new view of the tab, owned by the caller; an empty widget for a tab without a maker.
  [[nodiscard]] QWidget* make(NavItem tab, const SettingsTabContext& context) const;

 private:
  std::array<SettingsTabMaker, kNavItemCount> makers_;
};

// The tabs the application shows.
[[nodiscard]] SettingsTabFactory defaultSettingsTabs();

}  // namespace cw
