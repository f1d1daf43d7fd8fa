// The version arithmetic of the update check: pieces, comparison, the running version.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/settings/UpdateChecker.h"

namespace cw::test {
namespace {

TEST(UpdateVersion, Components) {
  struct Case {
    const char* text;
    std::vector<std::int64_t> pieces;
  };
  const Case cases[] = {
      {"1.4.2", {1, 4, 2}},
      {"1.2.3.9", {1, 2, 3, 9}},
      {"2", {2}},
      {"", {}},
      {".1..2.", {1, 2}},           // empty pieces dropped
      {"v1.3", {3}},                // a piece that is no number is dropped, not 0
      {"1.x.3", {1, 3}},
      {"1.2-beta", {1}},
      {"+3.-1.007", {3, -1, 7}},    // a sign, leading zeros
      {"+.-.1", {1}},               // a lone sign is no number
      {"1. 2.3", {1, 3}},           // no blanks inside a piece
      {"9223372036854775807.1", {9223372036854775807, 1}},
      {"9223372036854775808.1", {1}},  // out of range: dropped
      {"-9223372036854775808", {INT64_MIN}},
      {"1.\xd9\xa3", {1}},          // Arabic-Indic digits are not decimal digits here
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateChecker::versionComponents(c.text), c.pieces) << c.text;
}

TEST(UpdateVersion, Comparison) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  const Case cases[] = {
      {"1.2.10", "1.2.9", true},  {"1.10", "1.9.5", true},   {"2", "1.9.9", true},
      {"1.2", "1.2.0", false},    {"1.2.3.9", "1.2.3", false}, {"1.2.0", "1.2", false},
      {"1.2.9", "1.2.10", false}, {"1.3", "1.3", false},     {"v1.3", "1.2", true},
      {"1.x.3", "1.2.9", true},   {"1.x.3", "1.3", false},   {"1", "0", true},
      {"0.0.1", "0", true},       {"abc", "0", false},       {"", "", false},
      {"-1", "0", false},         {"1.0.0", "0.9.99", true},
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateChecker::isVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateVersion, RunningVersionIsTheBuildsOwn) {
  std::string v = UpdateChecker::currentAppVersion();
  EXPECT_FALSE(v.empty());
  EXPECT_FALSE(UpdateChecker::versionComponents(v).empty());
  EXPECT_FALSE(UpdateChecker::isVersion(v, v));
}

}  // namespace
}  // namespace cw::test
