/*
 * Turns a list level's counter into text in a named number format and maps symbol-font private-use
 * letters to the letters they show; callers build a marker piece by piece with appendToMarker,
 * which caps it at kMaxListMarkerBytes.
 */
#include "app/settings/import/ListMarkers.h"

#include <algorithm>
#include <utility>

namespace cw {
namespace {

// Greedy subtraction from the largest part down: 1994 takes m, cm, xc and iv, giving "mcmxciv";
// zero, negatives and 4000 up fall back to decimal.
std::string romanNumeral(std::int64_t n) {
  if (n <= 0 || n >= 4000) return std::to_string(n);
  static const std::pair<std::int64_t, const char*> kParts[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (const auto& [value, text] : kParts)
    while (n >= value) out += text, n -= value;
  return out;
}

std::string counterLetters(std::int64_t n) {
  if (n <= 0 || n > kMaxLetterCounter) return std::to_string(n);
  // a..z, then aa..zz, as word processors count.
  const char letter = static_cast<char>('a' + (n - 1) % 26);
  // Worked: n = 28 gives the letter 'b' ((28 - 1) % 26 = 1) repeated (28 - 1) / 26 + 1 = 2 times,
  // "bb".
  return std::string(static_cast<std::size_t>((n - 1) / 26 + 1), letter);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

std::string listCounterText(std::string_view format, std::int64_t n) {
  if (format == "lowerLetter") return counterLetters(n);
  if (format == "upperLetter") return upper(counterLetters(n));
  if (format == "lowerRoman") return romanNumeral(n);
  if (format == "upperRoman") return upper(romanNumeral(n));
  // Only 0 to 9 get the leading zero; other values fall through to plain decimal.
  if (format == "decimalZero" && n >= 0 && n < 10) return "0" + std::to_string(n);
  if (format == "none") return {};
  return std::to_string(n);
}

void appendToMarker(std::string& marker, std::string_view piece) {
  // A marker already at the cap takes nothing; with 250 bytes used, a 10-byte piece is cut to 6
  // bytes, or fewer if byte 6 would split a sequence.
  if (marker.size() >= kMaxListMarkerBytes) return;
  std::size_t n = std::min(piece.size(), kMaxListMarkerBytes - marker.size());
  // Back off to the start of a UTF-8 sequence when the cut falls inside one.
  if (n < piece.size())
    while (n > 0 && (static_cast<unsigned char>(piece[n]) & 0xC0) == 0x80) --n;
  marker.append(piece.substr(0, n));
}

char32_t bulletLetter(char32_t c) {
  switch (c) {
    case 0xF0B7: return 0x2022;
    case 0xF0A7: return 0x25AA;
    case 0xF0D8: return 0x27A2;
    case 0xF0FC: return 0x2713;
    case 0xF076: return 0x2756;
    case 0xF0A8: return 0x25A1;
    case 0xF06F: return 0x25A1;
    // Any other letter of the private-use range falls back to the same bullet as 0xF0B7; letters
    // outside the range pass through unchanged.
    default: return c >= 0xF000 && c <= 0xF0FF ? 0x2022 : c;
  }
}

}  // namespace cw
