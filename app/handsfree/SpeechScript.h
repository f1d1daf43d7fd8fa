// SpeechScript: a script split into the normalised words that speech is matched against,
// each with its place in the text and its line. Words are the locale's word segments with
// punctuation and symbols removed and the rest lowercased ("Don't" -> "dont"); segments left
// empty are dropped. Lines are separated by line feeds; a CR LF pair is one character that
// is not a line feed, so it separates nothing. Offsets count user-perceived characters.
//
//   SpeechScript s = SpeechScript::load("Hello, World!\nBye");
//   s.words[1].text == "world"; s.words[2].lineIndex == 1; s.totalLineCount == 2
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// Bytes [begin, end) of the UTF-8 script.
struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct ScriptWord {
  std::string text;           // normalised
  TextRange charRange;        // where the word stands in the script
  long charOffset = 0;        // characters from the start of the script to the word
  long lineIndex = 0;         // 0-based
  long wordInLineIndex = 0;   // 0-based among the words of its line
  long wordsInLine = 1;
  std::u32string graphemes;   // the text's characters as matching keys
};

struct SpeechScript {
  std::vector<ScriptWord> words;
  long totalLineCount = 1;  // the last word's line + 1; 1 without words

  // Any thread; pure but for ICU's default locale.
  [[nodiscard]] static SpeechScript load(std::string_view script);
};

// Fills in lineIndex, wordInLineIndex and wordsInLine from the character offsets at which
// lines start (the first is 0, ascending).
void assignLines(std::vector<ScriptWord>& words, const std::vector<long>& lineStarts);

}  // namespace cw
