// The real fontconfig lookup: exact names only, never a substitute.
#include <gtest/gtest.h>

#include "platform/foundation/FontLookup.h"

namespace cw {
namespace {

TEST(FontconfigLookup, FindsInstalledFontsByExactName) {
  auto fonts = makeFontconfigLookup();
  EXPECT_TRUE(fonts->canCreateFont("DejaVu Sans"));        // family
  EXPECT_TRUE(fonts->canCreateFont("DejaVu Sans Bold"));   // full name
  EXPECT_TRUE(fonts->canCreateFont("DejaVuSans-Bold"));    // PostScript name
  EXPECT_FALSE(fonts->canCreateFont("dejavu sans"));  // fontconfig itself ignores case
  EXPECT_FALSE(fonts->canCreateFont("No Such Font Anywhere"));
  EXPECT_FALSE(fonts->canCreateFont(""));
}

TEST(FontconfigLookup, GivesTheFaceOfAnExactName) {
  auto fonts = makeFontconfigLookup();
  struct Case {
    const char* name;
    const char* family;
    const char* style;
  } cases[] = {{"DejaVu Sans", "DejaVu Sans", ""}, {"DejaVuSans-Bold", "DejaVu Sans", "Bold"},
               {"DejaVu Serif Bold", "DejaVu Serif", "Bold"}};
  for (const Case& c : cases) {
    auto face = fonts->face(c.name);
    ASSERT_TRUE(face.has_value()) << c.name;
    EXPECT_EQ(face->family, c.family) << c.name;
    EXPECT_EQ(face->style, c.style) << c.name;
  }
  EXPECT_FALSE(fonts->face("dejavusans-bold").has_value());
  EXPECT_FALSE(fonts->face("").has_value());
}

}  // namespace
}  // namespace cw
