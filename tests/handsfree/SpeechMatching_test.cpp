/*
 * Tests three free functions. normalizedTail takes the last pieces of a transcript and lowercases
 * them. levenshteinDistance counts edits between user-perceived characters with no Unicode
 * normalisation. findMatch walks the spoken words in order through a window of script words and
 * returns the offset of the last hit when enough hits were found. A spoken word hits a script word
 * when their lengths in characters differ by at most one and their edit distance is at most one.
 */
#include "app/handsfree/SpeechMatching.h"

#include "app/handsfree/detail/SpeechText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace cw::test {
namespace {

using Words = std::vector<std::string>;

TEST(SpeechMatching, TailIsTheLastLowercasedPieces) {
  struct Case {
    const char* transcript;
    std::size_t count;
    Words tail;
  };
  std::vector<Case> cases = {
      {"", 2, {}},
      {" \n\t ", 4, {}},
      {"One two", 4, {"one", "two"}},
      {"Hello  World\nAgain", 2, {"world", "again"}},
      {"okay, then. Fine!", 2, {"then.", "fine!"}},  // punctuation stays on spoken words
      {"a\u00A0b\u2028c\u0085d", 3, {"b", "c", "d"}},
      {"\u00C9COLE Stra\u00DFE", 2, {"\u00E9cole", "stra\u00DFe"}},
      {"one two three four five", 4, {"two", "three", "four", "five"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transcript);
    EXPECT_EQ(normalizedTail(c.transcript, c.count), c.tail);
  }
}

TEST(SpeechMatching, EditDistanceIsOverCharacters) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  std::vector<Case> cases = {
      {"", "abc", 3},       {"abc", "", 3},          {"", "", 0},
      {"kitten", "sitting", 3}, {"there", "their", 2}, {"track", "tracks", 1},
      {"dont", "don't", 1}, {"flaw", "lawn", 2},     {"same", "same", 0},
      {"na\u00EFve", "naive", 1},
      {"cafe\u0301", "cafe", 1},                      // e + combining accent is one character
      {"cafe\u0301", "caf\u00E9", 1},                 // no normalisation: different characters
      {"\U0001F44D\U0001F3FD", "\U0001F44D", 1},      // a modified emoji is one character
      {"\U0001F44D\U0001F3FD", "\U0001F44D\U0001F3FD", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(levenshteinDistance(c.a, c.b), c.distance);
    EXPECT_EQ(levenshteinDistance(c.b, c.a), c.distance);
  }
  // Long words leave the stack rows.
  std::string longA(100, 'a'), longB(100, 'a');
  longB[50] = 'b';
  EXPECT_EQ(levenshteinDistance(longA, longB), 1u);
  // Seventy shared characters leave 30 deletions.
  EXPECT_EQ(levenshteinDistance(longA, std::string(70, 'a')), 30u);
}

TEST(SpeechMatching, FindMatchScansInOrder) {
  const SpeechScript script = SpeechScript::load("The quick brown fox jumps over the lazy dog, don't track their trail.");
  const std::span<const ScriptWord> window(script.words);
  struct Case {
    const char* name;
    Words spoken;
    int minMatches;
    std::optional<std::size_t> offset;
  };
  // The offset is the window index of the last hit before a miss or the end, e.g. quick, brown,
  // zebra gives brown at 2; a hit moves the cursor past itself, so a second "the" finds index 6.
  std::vector<Case> cases = {
      {"nothing spoken", {}, 1, std::nullopt},
      {"in order", {"quick", "fox"}, 1, 3},
      {"out of order keeps the first hit", {"fox", "quick"}, 1, 3},
      {"out of order falls short", {"fox", "quick"}, 2, std::nullopt},
      {"a miss ends the scan", {"zebra", "fox"}, 1, std::nullopt},
      {"hits before a miss count", {"quick", "brown", "zebra", "fox"}, 2, 2},
      {"hits before a miss are not enough", {"quick", "brown", "zebra", "fox"}, 3, std::nullopt},
      {"the first occurrence wins", {"the"}, 1, 0},
      {"the cursor moves past a hit", {"the", "the"}, 1, 6},
      {"spoken don't matches script dont", {"don't"}, 1, 9},
      {"there does not match their", {"there"}, 1, std::nullopt},
      {"tracks matches track", {"tracks"}, 1, 10},
      {"one substitution of equal length", {"lozy"}, 1, 7},
      {"two edits are too many", {"dogma"}, 1, std::nullopt},
      {"length differs by two", {"trailer"}, 1, std::nullopt},
      {"no minimum with no hits gives offset 0", {"zebra"}, 0, 0},
      {"all four", {"jumps", "over", "the", "lazy"}, 4, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findMatch(c.spoken, window, c.minMatches), c.offset);
  }
  // An empty window can never reach one hit.
  EXPECT_EQ(findMatch({"the"}, {}, 1), std::nullopt);
}

TEST(SpeechMatching, OneWordMatchesExactlyWhenWithinOneEdit) {
  // Every pair of short words over a small alphabet: a hit exactly when the lengths differ by
  // at most 1 and the edit distance is at most 1.
  std::vector<std::string> words{""};
  std::vector<std::string> shorter{""};
  // Builds every string of 1 to 4 characters over a, b and é: 3 + 9 + 27 + 81 = 120 words, checked
  // pairwise.
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const auto& w : shorter)
      for (const char* c : {"a", "b", "\u00E9"}) longer.push_back(w + c);
    words.insert(words.end(), longer.begin(), longer.end());
    shorter = longer;
  }
  int hits = 0;
  for (const auto& script : words) {
    if (script.empty()) continue;
    const SpeechScript s = SpeechScript::load(script);
    ASSERT_EQ(s.words.size(), 1u) << script;
    for (const auto& spoken : words) {
      if (spoken.empty()) continue;
      // Spoken length uses detail::graphemeKeys and script length uses the stored graphemes, so é
      // counts as one character on both sides.
      const auto a = detail::graphemeKeys(spoken).size(), b = s.words[0].graphemes.size();
      const bool expected = (a > b ? a - b : b - a) <= 1 && levenshteinDistance(spoken, script) <= 1;
      EXPECT_EQ(findMatch({spoken}, s.words, 1).has_value(), expected) << spoken << " / " << script;
      hits += expected;
    }
  }
  // Requiring more than 100 hits keeps the check from passing with no hits at all.
  EXPECT_GT(hits, 100);
}

}  // namespace
}  // namespace cw::test
