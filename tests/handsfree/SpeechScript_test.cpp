/*
 * Tests SpeechScript::load and assignLines. Each ScriptWord gets its lowercased text with
 * punctuation and apostrophes removed, and a charOffset counted in user-perceived characters. It
 * also gets a byte range into the source and its line, found by line feeds only. It gets its place
 * in the line, its line's word count and its grapheme keys. totalLineCount counts lines up to the
 * last word and is 1 when there are no words.
 */
#include "app/handsfree/SpeechScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Unicode.h"

namespace cw::test {
namespace {

// One expected word: its normalised text, character offset, line, place in line and line word
// count.
struct Expected {
  std::string text;
  long charOffset;
  long line;
  long inLine;
  long wordsInLine;
};

TEST(SpeechScript, WordsAreNormalisedWithTheirPlaces) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<Expected> words;
    long lines;
  };
  std::vector<Case> cases = {
      {"punctuation goes", "Hello, World!", {{"hello", 0, 0, 0, 2}, {"world", 7, 0, 1, 2}}, 1},
      {"apostrophes go", "Don't stop. Don\u2019t!", {{"dont", 0, 0, 0, 3}, {"stop", 6, 0, 1, 3}, {"dont", 12, 0, 2, 3}}, 1},
      {"punctuation-only and symbol-only words are dropped", "Wait \u2014 what?! \u2665 ... $5 ok",
       {{"wait", 0, 0, 0, 4}, {"what", 7, 0, 1, 4}, {"5", 21, 0, 2, 4}, {"ok", 23, 0, 3, 4}}, 1},
      {"lines by line feed", "a b c\nd e", {{"a", 0, 0, 0, 3}, {"b", 2, 0, 1, 3}, {"c", 4, 0, 2, 3}, {"d", 6, 1, 0, 2}, {"e", 8, 1, 1, 2}}, 2},
      {"CR LF is one character and no line feed", "One two\r\nThree", {{"one", 0, 0, 0, 3}, {"two", 4, 0, 1, 3}, {"three", 8, 0, 2, 3}}, 1},
      {"a blank line counts", "One\n\nTwo", {{"one", 0, 0, 0, 1}, {"two", 5, 2, 0, 1}}, 3},
      {"lines after the last word do not count", "One\n\n\n", {{"one", 0, 0, 0, 1}}, 1},
      {"a line without words still counts", "\nOne", {{"one", 1, 1, 0, 1}}, 2},
      {"lone CR and line separator are no line feed", "a\rb\u2028c", {{"a", 0, 0, 0, 3}, {"b", 2, 0, 1, 3}, {"c", 4, 0, 2, 3}}, 1},
      {"offsets count characters, not bytes or code points", "Cafe\u0301 \U0001F44D\U0001F3FD ok\n\u00C9COLE",
       {{"cafe\u0301", 0, 0, 0, 2}, {"ok", 7, 0, 1, 2}, {"\u00E9cole", 10, 1, 0, 1}}, 2},
      {"numbers are words", "Chapter 42", {{"chapter", 0, 0, 0, 2}, {"42", 8, 0, 1, 2}}, 1},
      {"no words", " \n\t ", {}, 1},
      {"empty", "", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechScript s = SpeechScript::load(c.script);
    ASSERT_EQ(s.words.size(), c.words.size());
    for (std::size_t i = 0; i < c.words.size(); ++i) {
      SCOPED_TRACE(c.words[i].text);
      const ScriptWord& w = s.words[i];
      EXPECT_EQ(w.text, c.words[i].text);
      EXPECT_EQ(w.charOffset, c.words[i].charOffset);
      EXPECT_EQ(w.lineIndex, c.words[i].line);
      EXPECT_EQ(w.wordInLineIndex, c.words[i].inLine);
      EXPECT_EQ(w.wordsInLine, c.words[i].wordsInLine);
      // charRange is in bytes of the source, unlike charOffset.
      EXPECT_LE(w.charRange.end, c.script.size());
      EXPECT_LT(w.charRange.begin, w.charRange.end);
    }
    EXPECT_EQ(s.totalLineCount, c.lines);
  }
}

TEST(SpeechScript, RangesPointAtTheWordsInTheText) {
  const std::string script = "\u00BFQu\u00E9 tal? \u2014 Fine, thanks.";
  SpeechScript s = SpeechScript::load(script);
  std::vector<std::string> raw;
  // The ranges exclude leading ¿ and trailing punctuation but keep the source's case.
  for (const auto& w : s.words) raw.push_back(script.substr(w.charRange.begin, w.charRange.end - w.charRange.begin));
  EXPECT_EQ(raw, (std::vector<std::string>{"Qu\u00E9", "tal", "Fine", "thanks"}));
  EXPECT_EQ(s.words[0].text, "qu\u00E9");
}

TEST(SpeechScript, GraphemesAreTheMatchingKeys) {
  SpeechScript s = SpeechScript::load("na\u00EFve cafe\u0301 done");
  ASSERT_EQ(s.words.size(), 3u);
  // naïve is five characters and cafe plus the combining accent is four.
  EXPECT_EQ(s.words[0].graphemes.size(), 5u);
  EXPECT_EQ(s.words[1].graphemes.size(), 4u);  // e + combining acute is one character
  EXPECT_EQ(s.words[2].graphemes, U"done");
}

TEST(SpeechScript, InvalidUtf8StaysInBounds) {
  // The stray 0xFF byte and the lone lead byte 0xC3 must not push ranges past the end or put
  // invalid UTF-8 into word text.
  const std::string script = "ab\xFF" "cd ef \xC3";
  SpeechScript s = SpeechScript::load(script);
  ASSERT_FALSE(s.words.empty());
  for (const auto& w : s.words) {
    EXPECT_LE(w.charRange.end, script.size());
    EXPECT_TRUE(isValidUtf8(w.text)) << w.text;
  }
  // The lone trailing lead byte forms no word of its own.
  EXPECT_EQ(s.words.back().text, "ef");
}

TEST(SpeechScript, AssignLinesFindsTheLastStartNotAfterTheWord) {
  std::vector<ScriptWord> words(6);
  const long offsets[] = {0, 3, 5, 9, 10, 30};
  for (std::size_t i = 0; i < 6; ++i) words[i].charOffset = offsets[i];
  assignLines(words, {0, 5, 10, 20});
  std::vector<long> lines, inLine, counts;
  for (const auto& w : words) {
    lines.push_back(w.lineIndex);
    inLine.push_back(w.wordInLineIndex);
    counts.push_back(w.wordsInLine);
  }
  EXPECT_EQ(lines, (std::vector<long>{0, 0, 1, 1, 2, 3}));
  EXPECT_EQ(inLine, (std::vector<long>{0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(counts, (std::vector<long>{2, 2, 2, 2, 1, 1}));

  // Calling again overwrites the earlier line data completely.
  assignLines(words, {0});  // one start: every word on line 0
  for (const auto& w : words) EXPECT_EQ(w.lineIndex, 0);
  EXPECT_EQ(words[5].wordInLineIndex, 5);
  EXPECT_EQ(words[5].wordsInLine, 6);
}

}  // namespace
}  // namespace cw::test
