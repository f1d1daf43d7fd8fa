// The settings tabs: raw values, symbols, the sidebar's entries.
#include "app/settings/NavItem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/delegate/SettingsRequests.h"

namespace cw::test {
namespace {

// kAllNavItems holds the nine tabs in sidebar order, and each raw value maps back through
// navItemFromRawValue to the same tab.
TEST(NavItem, RawValuesAndSymbolsInSidebarOrder) {
  struct Case {
    NavItem item;
    const char* raw;
    const char* symbol;
  };
  const Case cases[] = {
      {NavItem::panel, "Panel", "rectangle.on.rectangle"},
      {NavItem::script, "Scripts", "doc.text"},
      {NavItem::text, "Font", "textformat"},
      {NavItem::playback, "Playback", "play.circle"},
      {NavItem::remote, "Remote", "iphone.radiowaves.left.and.right"},
      {NavItem::virtualCam, "Virtual Cam", "video.fill"},
      {NavItem::recording, "Recording", "video.circle"},
      {NavItem::shortcuts, "Shortcuts", "keyboard"},
      {NavItem::updates, "Updates", "arrow.down.circle"},
  };
  ASSERT_EQ(std::size(cases), kAllNavItems.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(kAllNavItems[i], cases[i].item) << i;
    EXPECT_EQ(rawValue(cases[i].item), cases[i].raw);
    EXPECT_EQ(icon(cases[i].item), cases[i].symbol);
    EXPECT_EQ(navItemFromRawValue(cases[i].raw), cases[i].item);
  }
  // The raw value used for settings requests must equal the Updates tab's own raw value, or such a
  // request would name no tab.
  EXPECT_EQ(std::string(kUpdatesTabRawValue), "Updates");
}

// The lookup is exact: another case, extra spaces, a missing space, singular or plural forms and
// the empty string all give nullopt.
TEST(NavItem, OnlyAnExactRawValueNamesATab) {
  for (const char* raw : {"recording", "RECORDING", "Recording ", " Panel", "Virtual cam", "VirtualCam", "", "updates",
                          "Script", "Fonts"})
    EXPECT_EQ(navItemFromRawValue(raw), std::nullopt) << raw;
}

// Entries without an item are gaps, shown here as "--". The set shows that no tab appears twice
// across the eleven entries.
TEST(NavItem, TheSidebarHasElevenEntriesForNineTabsWithTwoGaps) {
  const auto& entries = sidebarItems();
  ASSERT_EQ(entries.size(), 11u);
  std::vector<std::string> shown;
  std::set<NavItem> tabs;
  for (const SidebarEntry& e : entries) {
    shown.push_back(e.item ? std::string(rawValue(*e.item)) : "--");
    if (e.item) tabs.insert(*e.item);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Panel", "Scripts", "Font", "Playback", "Remote", "--", "Virtual Cam",
                                             "Recording", "--", "Shortcuts", "Updates"}));
  EXPECT_EQ(tabs.size(), 9u) << "each tab once";
}

}  // namespace
}  // namespace cw::test
