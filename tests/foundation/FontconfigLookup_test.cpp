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

}  // namespace
}  // namespace cw
