// ReadingSpeed: the word count of a script and the reading speed its scroll speed implies,
// shown by the read-outs of both teleprompter views.
//
//   wordCount("one  two\nthree") == 3
//   wordsPerMinute("...150 words...", 1200, 20) == 150   // 60 s for the whole text
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cw {

// Pieces between whitespace and line breaks (Unicode Z*, U+0009-U+000D, U+0085), empty
// pieces dropped. UTF-8; a malformed byte counts as part of a word. Allocates nothing.
[[nodiscard]] std::size_t wordCount(std::string_view text);

// Words per minute when the whole text (textHeight points) scrolls past at `speed` points
// per second, rounded half away from zero and at least 1. Absent without a measured height,
// without a positive speed, without words, or when the rate is not finite or too large for
// a whole number.
[[nodiscard]] std::optional<std::int64_t> wordsPerMinute(std::string_view script, double textHeight, double speed);

// A double that is a whole number within the range of std::int64_t (it converts without
// overflow). NaN and infinities are not.
[[nodiscard]] bool fitsInt64(double wholeValue);

}  // namespace cw
