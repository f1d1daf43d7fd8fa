#include "platform/ui/StableDisplayID.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace cw {
namespace {

TEST(StableDisplayID, KnownValuesStayTheSameAcrossBuilds) {
  struct Case {
    const char* name;
    const char* model;
    const char* serial;
    std::uint32_t id;
  };
  // FNV-1a over name\0model\0serial. Stored display choices depend on these never changing.
  const Case cases[] = {
      {"", "", "", 0x117697cdu},
      {"DP-1", "", "", 0x953f15cfu},
      {"HDMI-1", "U2720Q", "ABC123", 0x44779ce2u},
      {"fxdsatwp", "", "", 1u},  // hashes to 0, which would mean "automatic"
  };
  for (const auto& c : cases) EXPECT_EQ(stableDisplayID(c.name, c.model, c.serial), c.id) << c.name;
}

TEST(StableDisplayID, EachPartAndItsBoundaryCounts) {
  const std::uint32_t base = stableDisplayID("HDMI-1", "U2720Q", "ABC123");
  const std::set<std::uint32_t> ids = {
      base,
      stableDisplayID("HDMI-2", "U2720Q", "ABC123"),
      stableDisplayID("HDMI-1", "U2720R", "ABC123"),
      stableDisplayID("HDMI-1", "U2720Q", "ABC124"),
      stableDisplayID("HDMI-1U", "2720Q", "ABC123"),  // same bytes, other split
      stableDisplayID("HDMI-1", "U2720QABC123", ""),
  };
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_EQ(stableDisplayID("HDMI-1", "U2720Q", "ABC123"), base);
}

}  // namespace
}  // namespace cw
