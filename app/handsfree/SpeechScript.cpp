/*
 * Builds the word list that speech is matched against. An ICU character iterator records every
 * character's byte start and where lines begin. A word iterator then keeps the non-empty
 * normalised segments and places each by character index. assignLines finally gives each word its
 * line and its place in that line.
 */
#include "app/handsfree/SpeechScript.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "app/handsfree/detail/SpeechText.h"

namespace cw {
namespace {

// Drops punctuation and symbols, lowercases the rest.
std::string normalizeWord(std::string_view word) {
  std::string kept;
  const auto* s = reinterpret_cast<const std::uint8_t*>(word.data());
  const auto length = static_cast<int32_t>(word.size());
  int32_t i = 0;
  while (i < length) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) continue;  // an invalid byte reads as U+FFFD, a symbol
    if (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) continue;
    kept.append(word.substr(std::size_t(start), std::size_t(i - start)));
  }
  return kept.empty() ? kept : detail::lowercased(kept);
}

}  // namespace

void assignLines(std::vector<ScriptWord>& words, const std::vector<long>& lineStarts) {
  if (lineStarts.empty()) return;
  const long lastStart = long(lineStarts.size()) - 1;
  for (auto& w : words) {
    long low = 0;
    long high = lastStart;
    while (low < high) {
      long middle = (low + high + 1) / 2;
      if (w.charOffset < lineStarts[std::size_t(middle)]) high = middle - 1;
      else low = middle;
    }
    w.lineIndex = low;
  }
  // Words come in script order, so a line's words are adjacent. Each run of equal lineIndex is
  // numbered from 0 and counted; lines without words are never visited.
  std::size_t first = 0;
  while (first < words.size()) {
    std::size_t end = first;
    while (end < words.size() && words[end].lineIndex == words[first].lineIndex) ++end;
    for (std::size_t i = first; i < end; ++i) {
      words[i].wordInLineIndex = long(i - first);
      words[i].wordsInLine = long(end - first);
    }
    first = end;
  }
}

SpeechScript SpeechScript::load(std::string_view script) {
  SpeechScript result;
  // ICU takes int32_t offsets, so a longer script is cut to that length.
  if (script.size() > INT32_MAX) script = script.substr(0, INT32_MAX);
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUTF8(&text, script.data(), int64_t(script.size()), &status);
  std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
  std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status));
  // status is shared by all three calls, so a failure in any of them gives an empty script with
  // one line.
  if (U_FAILURE(status)) {
    utext_close(&text);
    return result;
  }
  characters->setText(&text, status);
  words->setText(&text, status);

  // Byte offset of every character, and the character offsets at which lines start.
  std::vector<int32_t> characterStarts;
  std::vector<long> lineStarts{0};
  int32_t start = characters->first();
  for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; start = end, end = characters->next()) {
    characterStarts.push_back(start);
    // A line starts at the character after a lone line feed. In "Hello, World!\nBye" the feed is
    // character 13, so 14 is pushed.
    if (end - start == 1 && script[std::size_t(start)] == '\n') lineStarts.push_back(long(characterStarts.size()));
  }

  start = words->first();
  for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
    if (words->getRuleStatus() == UBRK_WORD_NONE) continue;  // spaces and punctuation between words
    std::string normalized = normalizeWord(script.substr(std::size_t(start), std::size_t(end - start)));
    if (normalized.empty()) continue;
    // The byte start becomes a character index by binary search over the ascending
    // characterStarts. A segment that does not begin a character is dropped.
    auto at = std::lower_bound(characterStarts.begin(), characterStarts.end(), start);
    if (at == characterStarts.end() || *at != start) continue;  // not at a character boundary
    ScriptWord w;
    w.graphemes = detail::graphemeKeys(normalized);
    w.text = std::move(normalized);
    w.charRange = TextRange{std::size_t(start), std::size_t(end)};
    w.charOffset = long(at - characterStarts.begin());
    result.words.push_back(std::move(w));
  }
  utext_close(&text);

  assignLines(result.words, lineStarts);
  // Trailing lines that hold no words are not counted.
  result.totalLineCount = result.words.empty() ? 1 : result.words.back().lineIndex + 1;
  return result;
}

}  // namespace cw
