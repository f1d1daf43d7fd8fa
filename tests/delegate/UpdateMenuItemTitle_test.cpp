/*
 * Table tests for updateMenuItem, which picks a menu title and enabled state from whether a check
 * runs, whether an update is available and the latest version. They also cover capForMenu, which
 * limits text to a count of code points and appends an ellipsis when it cuts. A running check wins
 * over a known update and disables the item; a missing version still gives the available title
 * ending in a bare v.
 */
#include "app/delegate/UpdateMenuItemTitle.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

TEST(UpdateMenuItemTitle, TitleAndEnabledFollowTheChecker) {
  struct Case {
    bool checking, available;
    std::optional<std::string> latest;
    UpdateMenuItem item;
  } cases[] = {
      {true, false, std::nullopt, {"Checking\u2026", false}},
      {true, true, "2.1.0", {"Checking\u2026", false}},
      {false, true, "2.1.0", {"Update Available \u2014 v2.1.0", true}},
      {false, true, std::nullopt, {"Update Available \u2014 v", true}},
      {false, false, "2.1.0", {"Check for Updates", true}},
      {false, false, std::nullopt, {"Check for Updates", true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updateMenuItem(c.checking, c.available, c.latest), c.item) << c.item.title;
  }
}

TEST(UpdateMenuItemTitle, LongVersionsAreCutAtACodePoint) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string capped;
  } cases[] = {
      {"1.2.3", 24, "1.2.3"},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef\u2026"},
      {"\u00e9\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9\u2026"},
      {"\U0001F600x", 1, "\U0001F600\u2026"},
      {"", 3, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(capForMenu(c.text, c.max), c.capped) << c.text;
  std::string huge(500, '9');
  // 500 nines come out as 24 nines and an ellipsis, so the title caps the version at 24 code
  // points.
  EXPECT_EQ(updateMenuItem(false, true, huge).title, "Update Available \u2014 v" + std::string(24, '9') + "\u2026");
}

}  // namespace
}  // namespace cw::test
