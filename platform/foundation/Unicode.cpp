/*
 * Whitespace tests, trimming, validation and repair for UTF-8 text, decoded with ICU's U8_NEXT and
 * U8_PREV macros, which give a negative code point for an ill-formed sequence. Each function walks
 * byte offsets as int32_t, the index type those macros take.
 */
#include "platform/foundation/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace cw {

bool isWhitespaceOrNewline(char32_t c) {
  // Tab through carriage return and U+0085 lie outside Unicode's Z categories, so they are listed
  // here.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t i = begin;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // An invalid sequence stops the trim, so it and everything after it are kept.
    if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
    begin = i;
  }
  int32_t end = length;
  // The backward scan never crosses what the forward scan kept; an all-whitespace text ends with
  // begin == end and yields an empty string.
  while (end > begin) {
    int32_t i = end;
    UChar32 c;
    // U8_PREV leaves i at the first byte of the code point it read, which becomes the new end.
    U8_PREV(s, 0, i, c);
    if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
    end = i;
  }
  return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

bool isBlank(std::string_view text) { return trimWhitespaceAndNewlines(text).empty(); }

bool isValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string sanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t i = 0;
  while (i < length) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT has moved i past the bad sequence by at least one byte, so the loop always advances.
    if (c < 0) out += "\xEF\xBF\xBD";
    else out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
  }
  return out;
}

}  // namespace cw
