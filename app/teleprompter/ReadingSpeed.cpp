#include "app/teleprompter/ReadingSpeed.h"

#include <unicode/utf8.h>

#include <cmath>
#include <cstdint>

#include "platform/foundation/Unicode.h"

namespace cw {

std::size_t wordCount(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  std::size_t words = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < length;) {
    // One code point at a time through a window of at most 4 bytes, so no index narrows.
    std::int32_t pos = 0;
    const auto window = static_cast<std::int32_t>(length - i < 4 ? length - i : 4);
    UChar32 c;
    U8_NEXT(s + i, pos, window, c);
    i += static_cast<std::size_t>(pos);
    bool separator = c >= 0 && isWhitespaceOrNewline(static_cast<char32_t>(c));
    if (separator) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  }
  return words;
}

bool fitsInt64(double wholeValue) {
  // 2^63 is exact in a double; every double below it and at or above -2^63 converts.
  return wholeValue >= -9223372036854775808.0 && wholeValue < 9223372036854775808.0;
}

std::optional<std::int64_t> wordsPerMinute(std::string_view script, double textHeight, double speed) {
  if (!(textHeight > 0) || !(speed > 0)) return std::nullopt;
  std::size_t words = wordCount(script);
  if (words < 1) return std::nullopt;
  double seconds = textHeight / speed;
  if (!(seconds > 0)) return std::nullopt;
  double rate = static_cast<double>(words) / (seconds / 60);
  if (!std::isfinite(rate)) return std::nullopt;
  double rounded = std::round(rate);
  if (!fitsInt64(rounded)) return std::nullopt;
  auto result = static_cast<std::int64_t>(rounded);
  return result < 1 ? 1 : result;
}

}  // namespace cw
