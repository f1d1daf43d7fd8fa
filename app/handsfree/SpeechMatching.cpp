#include "app/handsfree/SpeechMatching.h"

#include <algorithm>

#include "app/handsfree/detail/SpeechText.h"
#include "platform/foundation/Unicode.h"

#include <unicode/utf8.h>

namespace cw {
namespace {

// Equal, or lengths within 1 and an edit distance of at most 1. One linear pass decides
// "at most one edit" exactly, which keeps a grown window cheap.
bool wordsMatch(std::u32string_view spoken, std::u32string_view script) {
  std::u32string_view a = spoken.size() <= script.size() ? spoken : script;  // the shorter
  std::u32string_view b = spoken.size() <= script.size() ? script : spoken;
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (i == a.size()) return true;  // equal, or b has one more at the end
  if (a.size() == b.size()) return a.substr(i + 1) == b.substr(i + 1);  // one substitution
  return a.substr(i) == b.substr(i + 1);                                 // one insertion
}

}  // namespace

std::vector<std::string> normalizedTail(std::string_view transcript, std::size_t count) {
  const std::string lower = detail::lowercased(transcript);
  std::vector<std::string> pieces;
  const auto* s = reinterpret_cast<const std::uint8_t*>(lower.data());
  const auto length = static_cast<int32_t>(lower.size());
  int32_t i = 0;
  int32_t pieceStart = 0;
  while (i < length) {
    int32_t at = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c >= 0 && isWhitespaceOrNewline(char32_t(c))) {
      if (at > pieceStart) pieces.emplace_back(lower, std::size_t(pieceStart), std::size_t(at - pieceStart));
      pieceStart = i;
    }
  }
  if (length > pieceStart) pieces.emplace_back(lower, std::size_t(pieceStart), std::size_t(length - pieceStart));
  if (pieces.size() > count) pieces.erase(pieces.begin(), pieces.end() - std::ptrdiff_t(count));
  return pieces;
}

std::size_t levenshteinDistance(std::u32string_view a, std::u32string_view b) {
  if (a.empty()) return b.size();
  if (b.empty()) return a.size();
  // Words are short: two rows on the stack, the heap only for long ones.
  constexpr std::size_t kStackRow = 64;
  std::size_t stackRows[2][kStackRow];
  std::vector<std::size_t> heapRows;
  std::size_t* previous = stackRows[0];
  std::size_t* current = stackRows[1];
  if (b.size() + 1 > kStackRow) {
    heapRows.resize(2 * (b.size() + 1));
    previous = heapRows.data();
    current = heapRows.data() + b.size() + 1;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::size_t levenshteinDistance(std::string_view a, std::string_view b) {
  return levenshteinDistance(detail::graphemeKeys(a), detail::graphemeKeys(b));
}

std::optional<std::size_t> findMatch(const std::vector<std::string>& spoken, std::span<const ScriptWord> window,
                                     int minMatches) {
  if (spoken.empty() || window.empty()) return std::nullopt;
  std::size_t cursor = 0;
  int hits = 0;
  std::size_t last = 0;
  for (const auto& word : spoken) {
    const std::u32string keys = detail::graphemeKeys(word);
    std::size_t k = cursor;
    while (k < window.size() && !wordsMatch(keys, window[k].graphemes)) ++k;
    if (k == window.size()) break;  // the cursor has passed the end: no later word can hit
    ++hits;
    last = k;
    cursor = k + 1;
  }
  if (hits < minMatches) return std::nullopt;
  return last;
}

}  // namespace cw
