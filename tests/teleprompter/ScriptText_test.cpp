/*
 * Checks the helpers that prepare a script for drawing: an empty script becomes one space, only
 * the exact, case-sensitive name "System" selects the system font with an empty family, and the
 * wrap width is the view width less twice the padding, never below 0 (80 − 2 × 45 gives 0).
 */
#include "app/teleprompter/ScriptText.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

TEST(ScriptText, EmptyScriptIsOneSpace) {
  EXPECT_EQ(scriptDisplayText(""), " ");
  EXPECT_EQ(scriptDisplayText("Hello"), "Hello");
  EXPECT_EQ(scriptDisplayText("\n"), "\n");
}

TEST(ScriptText, SystemOnlyByItsExactName) {
  EXPECT_EQ(scriptFont("System", 40), (ScriptFont{true, "", 40}));
  EXPECT_EQ(scriptFont("system", 40), (ScriptFont{false, "system", 40}));
  EXPECT_EQ(scriptFont("Helvetica Neue", 15), (ScriptFont{false, "Helvetica Neue", 15}));
}

TEST(ScriptText, WrapWidth) {
  EXPECT_EQ(scriptWrapWidth(600, 45), 510);
  EXPECT_EQ(scriptWrapWidth(600, -10), 600);  // negative padding is used as 0
  EXPECT_EQ(scriptWrapWidth(80, 45), 0);
}

}  // namespace
}  // namespace cw::test
