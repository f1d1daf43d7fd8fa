// The installed DejaVu fonts through fontconfig (fonts-dejavu-core and -extra), and the
// font catalog's order over them.
#include "platform/foundation/FontSource.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/TextCollation.h"

namespace cw::test {
namespace {

// Searches by exact family name and returns nullptr when no family matches. The result points into
// the given vector, so that vector must outlive it.
const FontFamily* findFamily(const std::vector<FontFamily>& families, const std::string& name) {
  for (const FontFamily& f : families)
    if (f.name == name) return &f;
  return nullptr;
}

// The Condensed faces must sit under DejaVu Sans, the first family they list, rather than under a
// family of their own.
TEST(FontconfigSource, DejaVuSansMembersByWeightSlantAndWidthUnderTheirFirstFamily) {
  const std::vector<FontFamily> families = makeFontconfigSource()->families();
  const FontFamily* sans = findFamily(families, "DejaVu Sans");
  ASSERT_NE(sans, nullptr);
  EXPECT_EQ(findFamily(families, "DejaVu Sans Condensed"), nullptr) << "listed under its first family";
  std::vector<std::string> names;
  for (const FontMember& m : sans->members) names.push_back(m.postScriptName);
  // Members are ordered by weight, then slant, then width. ExtraLight comes first. At the regular
  // weight the order runs Condensed upright, upright, Condensed Oblique, Oblique, and Bold repeats
  // that pattern.
  const std::vector<std::string> expected{
      "DejaVuSans-ExtraLight",           "DejaVuSansCondensed",      "DejaVuSans",
      "DejaVuSansCondensed-Oblique",     "DejaVuSans-Oblique",       "DejaVuSansCondensed-Bold",
      "DejaVuSans-Bold",                 "DejaVuSansCondensed-BoldOblique", "DejaVuSans-BoldOblique"};
  EXPECT_EQ(names, expected);
  // Index 2 is DejaVuSans and index 6 is DejaVuSans-Bold in the list above, so these lines check
  // that the full names travel with their members.
  EXPECT_EQ(sans->members[2].fullName, "DejaVu Sans");
  EXPECT_EQ(sans->members[6].fullName, "DejaVu Sans Bold");
  const FontFamily* mono = findFamily(families, "DejaVu Sans Mono");
  ASSERT_NE(mono, nullptr);
  ASSERT_FALSE(mono->members.empty());
  // A mono family is checked on its own so that DejaVu Sans Mono is not folded into DejaVu Sans.
  EXPECT_EQ(mono->members.front().postScriptName, "DejaVuSansMono");
}

// compare is zero for a difference in case only, but not for a different letter such as é. less is
// false in both directions for names that are equal apart from case.
TEST(CaseInsensitiveOrder, IgnoresCaseButNotLetters) {
  CaseInsensitiveOrder order;
  EXPECT_EQ(order.compare("beta face", "Beta Face"), 0);
  EXPECT_LT(order.compare("alpha", "Beta"), 0);
  EXPECT_LT(order.compare("Beta", "gamma"), 0);
  EXPECT_NE(order.compare("cafe", "café"), 0);
  EXPECT_FALSE(order.less("DejaVu", "dejavu"));
  EXPECT_FALSE(order.less("dejavu", "DejaVu"));
}

}  // namespace
}  // namespace cw::test
