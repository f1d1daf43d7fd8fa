// The word matching of speech tracking: the spoken tail of a transcript, the edit distance
// over characters, and the in-order fuzzy match of spoken words against a window of script
// words. Two words match when they are equal, or their lengths differ by at most 1 and one
// edit turns one into the other.
//
//   auto tail = normalizedTail("and so We Begin", 2);        // {"we", "begin"}
//   auto m = findMatch(tail, std::span(words).subspan(c, 20), 1);  // offset of the last hit
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/handsfree/SpeechScript.h"

namespace cw {

// The last `count` whitespace-separated pieces of the lowercased transcript (all of them
// when there are fewer). Punctuation stays.
[[nodiscard]] std::vector<std::string> normalizedTail(std::string_view transcript, std::size_t count);

// Levenshtein distance in user-perceived characters.
[[nodiscard]] std::size_t levenshteinDistance(std::string_view a, std::string_view b);
// The same over character keys (detail::graphemeKeys).
[[nodiscard]] std::size_t levenshteinDistance(std::u32string_view a, std::u32string_view b);

// Scans the window from a cursor for each spoken word in turn; a hit moves the cursor past
// it, a miss ends the scan. The window position of the last hit when there are at least
// `minMatches` hits; none otherwise, and none for an empty list or window.
[[nodiscard]] std::optional<std::size_t> findMatch(const std::vector<std::string>& spoken,
                                                   std::span<const ScriptWord> window, int minMatches);

}  // namespace cw
