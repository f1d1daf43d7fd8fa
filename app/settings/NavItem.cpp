/*
 * Maps each tab to its raw title and its symbol name through one table indexed by the enum's
 * value, and lists the sidebar with its gaps.
 */
#include "app/settings/NavItem.h"

#include "app/delegate/SettingsRequests.h"

namespace cw {
namespace {

struct NavItemNames {
  std::string_view raw;
  std::string_view icon;
};

// The rows must follow the order in which NavItem is declared, because rawValue and icon index
// this table by the enum's integer value; for example NavItem::text is 2 and reads "Font".
constexpr std::array<NavItemNames, kNavItemCount> kNavItemNames = {{
    {"Panel", "rectangle.on.rectangle"},
    {"Scripts", "doc.text"},
    {"Font", "textformat"},
    {"Playback", "play.circle"},
    {"Remote", "iphone.radiowaves.left.and.right"},
    {"Virtual Cam", "video.fill"},
    {kRecordingTabRawValue, "video.circle"},
    {"Shortcuts", "keyboard"},
    {kUpdatesTabRawValue, "arrow.down.circle"},
}};

}  // namespace

std::string_view rawValue(NavItem item) { return kNavItemNames[static_cast<std::size_t>(item)].raw; }

std::string_view icon(NavItem item) { return kNavItemNames[static_cast<std::size_t>(item)].icon; }

std::optional<NavItem> navItemFromRawValue(std::string_view raw) {
  // A linear search over the nine tabs with exact comparison, so a title in different case finds
  // nothing.
  for (NavItem item : kAllNavItems)
    if (rawValue(item) == raw) return item;
  return std::nullopt;
}

const std::array<SidebarEntry, kSidebarEntryCount>& sidebarItems() {
  // The two empty entries are the dividers: one after Remote and one after Recording.
  static const std::array<SidebarEntry, kSidebarEntryCount> entries = {{
      {NavItem::panel},
      {NavItem::script},
      {NavItem::text},
      {NavItem::playback},
      {NavItem::remote},
      {std::nullopt},
      {NavItem::virtualCam},
      {NavItem::recording},
      {std::nullopt},
      {NavItem::shortcuts},
      {NavItem::updates},
  }};
  return entries;
}

}  // namespace cw
