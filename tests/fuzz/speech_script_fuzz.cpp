// libFuzzer target for the script words of speech tracking: any bytes as a UTF-8 script
// (invalid sequences included) and as a spoken transcript. Loading, the spoken tail and the
// match over the loaded words must hold their ranges.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/handsfree/SpeechMatching.h"
#include "app/handsfree/SpeechScript.h"

namespace {

// Aborts when a property fails, so the fuzzer records the input as a crash.
void check(bool holds) {
  if (!holds) std::abort();
}

// Each word must have nonempty text and graphemes and a nonempty range inside the text. Ranges run
// in order without overlap, offsets rise and never pass their range start, and line indices stay
// within their counts. totalLineCount is one past the last word's line, or 1 when there are no
// words.
void checkScript(const cw::SpeechScript& script, std::string_view text) {
  const auto& words = script.words;
  check(script.totalLineCount == (words.empty() ? 1 : words.back().lineIndex + 1));
  // Starting at -1 lets a first word at offset 0 pass the strictly-greater check.
  long previousOffset = -1;
  std::size_t previousEnd = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const cw::ScriptWord& w = words[i];
    check(!w.text.empty() && !w.graphemes.empty());
    check(w.charRange.begin < w.charRange.end && w.charRange.end <= text.size());
    check(w.charRange.begin >= previousEnd);  // in order, never overlapping
    check(w.charOffset > previousOffset && w.charOffset <= long(w.charRange.begin));
    check(w.lineIndex >= 0 && w.lineIndex < script.totalLineCount);
    check(i == 0 || w.lineIndex >= words[i - 1].lineIndex);
    check(w.wordInLineIndex >= 0 && w.wordInLineIndex < w.wordsInLine);
    previousOffset = w.charOffset;
    previousEnd = w.charRange.end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const cw::SpeechScript script = cw::SpeechScript::load(text);
  checkScript(script, text);

  // Each tail holds at most count pieces, and none is empty. A match, if there is one, must be an
  // index inside the window of loaded words.
  for (std::size_t count : {std::size_t(2), std::size_t(4)}) {
    const std::vector<std::string> tail = cw::normalizedTail(text, count);
    check(tail.size() <= count);
    for (const auto& piece : tail) check(!piece.empty());
    const auto window = std::span<const cw::ScriptWord>(script.words);
    if (auto m = cw::findMatch(tail, window, 1)) check(*m < window.size());
    if (!tail.empty() && !window.empty()) {
      // The edit distance between two grapheme strings can never exceed the longer length, which
      // bounds the distance between the first and last words.
      const std::size_t d = cw::levenshteinDistance(std::u32string_view(window.front().graphemes),
                                                    std::u32string_view(window.back().graphemes));
      check(d <= std::max(window.front().graphemes.size(), window.back().graphemes.size()));
    }
  }
  return 0;
}
