/*
 * Table-driven checks of wordCount, wordsPerMinute and fitsInt64, where each row's name is
 * streamed into its failure message so a failing row identifies itself. wordsPerMinute turns text
 * height and speed into a reading time and answers nullopt whenever that time or the resulting
 * rate cannot give a finite whole number.
 */
#include "app/teleprompter/ReadingSpeed.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {


struct CountCase {
  std::string name;
  std::string text;
  std::size_t count;
};

// Separators include ASCII whitespace, no-break space, line separator, next line and ideographic
// space, but not the zero-width space; malformed or truncated UTF-8 bytes count as word
// characters, never as separators.
TEST(ReadingSpeed, WordCount) {
  const std::vector<CountCase> cases{
      {"empty", "", 0},
      {"two spaces", "  ", 0},
      {"runs of separators count once", "one  two\nthree", 3},
      {"only spaces and line breaks", " \n\t \r\n ", 0},
      {"leading and trailing separators", "  lead trail  ", 2},
      {"no-break space separates", "a\u00A0b", 2},
      {"line separator", "a\u2028b", 2},
      {"next line", "a\u0085b", 2},
      {"ideographic space", "a\u3000b", 2},
      {"zero-width space is no separator", "a\u200Bb", 1},
      {"accented words", "h\u00E9llo w\u00F6rld", 2},
      {"unspaced script", "\u65E5\u672C\u8A9E", 1},
      {"malformed bytes are part of a word", "\xFF\xFE x \xC3", 3},
      {"a truncated sequence before a space", "a\xE2\x80 b", 2},
      {"150 words", words(150), 150},
  };
  for (const auto& c : cases) EXPECT_EQ(wordCount(c.text), c.count) << c.name;
}

struct WpmCase {
  std::string name;
  std::string script;
  double textHeight;
  double speed;
  std::optional<std::int64_t> wpm;
};

TEST(ReadingSpeed, WordsPerMinute) {
  const std::vector<WpmCase> cases{
      {"150 words in 60 s", words(150), 1200, 20, 150},
      {"one word over a long text is at least 1", "word", 100000, 1, 1},
      {"1.5 rounds up", "word", 40, 1, 2},
      {"2.5 rounds away from zero", words(5), 120, 1, 3},
      {"2.4 rounds down", words(2), 50, 1, 2},
      {"no words", " \n ", 1200, 20, std::nullopt},
      {"nothing measured", words(150), 0, 20, std::nullopt},
      {"speed 0", words(150), 1200, 0, std::nullopt},
      {"negative speed", words(150), 1200, -20, std::nullopt},
      {"NaN speed", words(150), 1200, kNaN, std::nullopt},
      {"NaN height", words(150), kNaN, 20, std::nullopt},
      {"a speed barely above 0", words(150), 1000, 1e-300, 1},
      {"a huge speed that still fits", words(150), 1000, 1e12, 9000000000000},
      {"a rate too large for a whole number", words(150), 1, 1e300, std::nullopt},
      {"an infinite rate", words(150), 1e-300, 1e10, std::nullopt},
      {"seconds that underflow to 0", words(150), 1e-300, 1e300, std::nullopt},
      {"infinite speed", words(150), 1000, kInf, std::nullopt},
      {"infinite height", words(150), kInf, 20, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(wordsPerMinute(c.script, c.textHeight, c.speed), c.wpm) << c.name;
}

// The upper bound is exclusive at 2^63, the first double no int64 can hold, while −2^63 itself is
// accepted.
TEST(ReadingSpeed, FitsInt64) {
  EXPECT_TRUE(fitsInt64(0));
  EXPECT_TRUE(fitsInt64(-9223372036854775808.0));
  EXPECT_TRUE(fitsInt64(9223372036854774784.0));  // the largest double below 2^63
  EXPECT_FALSE(fitsInt64(9223372036854775808.0));
  EXPECT_FALSE(fitsInt64(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(fitsInt64(std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
}  // namespace cw::test
