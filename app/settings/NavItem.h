// NavItem: the settings tabs in sidebar order. A tab's raw value is its sidebar title and the
// object of the "navigateToTab" notification; raw values compare exactly (case-sensitive).
//
//   if (auto tab = navItemFromRawValue("Recording")) select(*tab);
//   for (const SidebarEntry& e : sidebarItems()) if (e.item) ...   // else a gap
//
// Pure; any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace cw {

enum class NavItem { panel, script, text, playback, remote, virtualCam, recording, shortcuts, updates };

inline constexpr int kNavItemCount = 9;
inline constexpr std::array<NavItem, kNavItemCount> kAllNavItems = {
    NavItem::panel,      NavItem::script,    NavItem::text,      NavItem::playback, NavItem::remote,
    NavItem::virtualCam, NavItem::recording, NavItem::shortcuts, NavItem::updates};

[[nodiscard]] std::string_view rawValue(NavItem item);
// The case whose raw value equals `raw` exactly; none for any other text.
[[nodiscard]] std::optional<NavItem> navItemFromRawValue(std::string_view raw);
// The sidebar symbol's name.
[[nodiscard]] std::string_view icon(NavItem item);

// One sidebar entry: a tab, or (no item) a gap drawn as a divider.
struct SidebarEntry {
  std::optional<NavItem> item;
};

inline constexpr int kSidebarEntryCount = 11;
[[nodiscard]] const std::array<SidebarEntry, kSidebarEntryCount>& sidebarItems();

}  // namespace cw
