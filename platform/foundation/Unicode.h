// Unicode helpers on ICU, over UTF-8 text.
//
//   trimWhitespaceAndNewlines("\u00A0 text\n") == "text"
#pragma once

#include <string>
#include <string_view>

namespace cw {

// "Whitespace and newlines" as the model means it: Unicode Z* (space, line and paragraph
// separators) plus U+0009-U+000D and U+0085.
[[nodiscard]] bool isWhitespaceOrNewline(char32_t c);

// The text without leading and trailing whitespace and newlines. Invalid UTF-8 bytes are
// kept as they are (they are not whitespace).
[[nodiscard]] std::string trimWhitespaceAndNewlines(std::string_view text);

// True when nothing is left after trimming.
[[nodiscard]] bool isBlank(std::string_view text);

[[nodiscard]] bool isValidUtf8(std::string_view text);

// Replaces every invalid sequence with U+FFFD.
[[nodiscard]] std::string sanitizeUtf8(std::string_view text);

}  // namespace cw
