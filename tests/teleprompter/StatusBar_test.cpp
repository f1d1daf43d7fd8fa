/*
 * Checks the status bar's helpers: the remaining-time and reading-speed label, whole seconds left,
 * progress bar length and the colours of the five script-slot dots. The label's time part and WPM
 * part can each be absent independently, and the tables show the text produced for each
 * combination.
 */
#include "app/teleprompter/StatusBar.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/widgets/ViewStyle.h"
#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {



struct ReadoutCase {
  std::string name;
  std::string script;
  double textHeight;
  double offset;
  double speed;
  std::string label;
};

// Time left is (textHeight − offset) / speed, floored at 0 and truncated to whole seconds, shown
// as −M:SS without rolling minutes into hours (3725 s is −62:05); the WPM part appears only when a
// rate exists. An unmeasured or NaN height gives an empty label, and a time too large for an
// int64, such as 9.3e18 s, shows --:--.
TEST(StatusBar, ReadoutLabel) {
  const std::vector<ReadoutCase> cases{
      {"a minute at 150 WPM", words(150), 1200, 0, 20, "-1:00 / 150 WPM"},
      {"halfway: the reading speed does not depend on the position", words(150), 1200, 600, 20, "-0:30 / 150 WPM"},
      {"half a second left", words(150), 1200, 1190, 20, "-0:00 / 150 WPM"},
      {"at the end", words(150), 1200, 1200, 20, "-0:00 / 150 WPM"},
      {"59.9 s truncate to 59", "", 599, 0, 10, "-0:59"},
      {"65 s", "", 65, 0, 1, "-1:05"},
      {"3725 s", "", 3725, 0, 1, "-62:05"},
      {"no words: the time alone", " \n ", 1200, 0, 20, "-1:00"},
      {"nothing measured", words(150), 0, 0, 20, ""},
      {"NaN height", words(150), kNaN, 0, 20, ""},
      {"speed 0", words(150), 1200, 0, 0, "-0:00"},
      {"negative speed", words(150), 1200, 0, -5, "-0:00"},
      {"NaN speed", words(150), 1200, 0, kNaN, "-0:00"},
      {"an offset past the end", words(150), 1200, 5000, 20, "-0:00 / 150 WPM"},
      {"a speed barely above 0", words(150), 1000, 0, 1e-300, "--:--"},
      {"a speed so small the total is infinite", words(150), 1000, 500, 5e-324, "--:--"},
      {"just past a whole number", "", 9.3e18, 0, 1, "--:--"},
      {"a huge speed: the rate is too large to show", words(150), 1, 0, 1e300, "-0:00"},
      {"infinite speed", words(150), 1000, 0, kInf, "-0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(readoutLabel(c.script, c.textHeight, c.offset, c.speed), c.label) << c.name;
}

TEST(StatusBar, ReadoutWithAHugeSpeedKeepsItsReadingSpeed) {
  EXPECT_EQ(readoutLabel(words(150), 1000, 0, 1e12), "-0:00 / 9000000000000 WPM");
}

TEST(StatusBar, WholeSecondsLeft) {
  EXPECT_EQ(wholeSecondsLeft(1200, 0, 20), 60);
  EXPECT_EQ(wholeSecondsLeft(1200, 1190, 20), 0);
  EXPECT_EQ(wholeSecondsLeft(1200, 0, 0), 0);
  // 9.2e18 still fits an int64, so it comes back exact.
  EXPECT_EQ(wholeSecondsLeft(9.2e18, 0, 1), 9200000000000000000);
  EXPECT_EQ(wholeSecondsLeft(1000, 0, 1e-300), std::nullopt);
  EXPECT_EQ(wholeSecondsLeft(kInf, 0, 20), std::nullopt);
}

struct ProgressCase {
  std::string name;
  double offset;
  double textHeight;
  double width;
  double length;
};

// The length is the fraction of the text read, clamped to [0, 1], times the width less 56 points
// of insets: 0.25 × (456 − 56) = 100 and 0.25 × (400 − 56) = 86.
TEST(StatusBar, ProgressBarLength) {
  const std::vector<ProgressCase> cases{
      {"a quarter of a 456-point strip", 300, 1200, 456, 100},
      {"a quarter of a 400-point bar", 250, 1000, 400, 86},
      {"at the end: between the insets", 1000, 1000, 400, 344},
      {"past the end", 2000, 1000, 400, 344},
      {"strip narrower than the insets", 500, 1000, 50, 0},
      {"nothing measured", 0, 0, 400, 0},
      {"negative offset", -10, 1000, 400, 0},
      {"NaN offset", kNaN, 1000, 400, 0},
      {"at the top", 0, 1000, 400, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(progressBarLength(c.offset, c.textHeight, c.width), c.length) << c.name;
  EXPECT_DOUBLE_EQ(progressFraction(250, 1000), 0.25);
  EXPECT_DOUBLE_EQ(progressFraction(2000, 1000), 1);
}

// A blank slot (whitespace only, no-break and line separators included) is always dim; otherwise a
// slot exactly equal to the current script is blue and any other is grey. Slots beyond those given
// stay dim.
TEST(StatusBar, SlotDots) {
  const RGBAColor blue = kSlotCurrentBlue;
  const RGBAColor dim = withOpacity(kWhite, 0.12);
  const RGBAColor grey = withOpacity(kWhite, 0.4);
  auto five = slotDotColors({"A", "", "  ", "B", "A"}, "A");
  EXPECT_EQ(five, (std::array<RGBAColor, 5>{blue, dim, dim, grey, blue}));
  auto notch = slotDotColors({"A", "", " \n", "B", "A"}, "A");
  EXPECT_EQ(notch, (std::array<RGBAColor, 5>{blue, dim, dim, grey, blue}));
  EXPECT_EQ(slotDotColor("A ", "A"), grey);  // trailing whitespace is a difference
  EXPECT_EQ(slotDotColor("\u00A0\u2028", "x"), dim);
  EXPECT_EQ(slotDotColor(" ", " "), dim);  // a blank slot is empty even when it is the script
  EXPECT_EQ(blue, (RGBAColor{0.59, 0.84, 1.0, 1}));
  auto missing = slotDotColors({"A"}, "A");
  EXPECT_EQ(missing, (std::array<RGBAColor, 5>{blue, dim, dim, dim, dim}));
}

}  // namespace
}  // namespace cw::test
