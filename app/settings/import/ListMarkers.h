// List markers as word processors show them: a level's counter in its number format, and the
// bullets of the Symbol and Wingdings fonts as the Unicode letters they look like. Shared by
// the .docx and .doc readers.
//
//   listCounterText("lowerRoman", 4);   // "iv"
//   bulletLetter(0xF0B7);               // U+2022
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// A marker is cut here, whatever its level's text and counters say, so that no document can
// make each of its paragraphs carry megabytes of marker.
inline constexpr std::size_t kMaxListMarkerBytes = 256;
// Letter counters run a..z, aa..zz and so on up to this count; larger ones are written in
// decimal (their letters would repeat millions of times).
inline constexpr std::int64_t kMaxLetterCounter = 26 * 32;

// `n` written in a number format of WordprocessingML ("decimal", "lowerLetter", "upperRoman",
// "decimalZero", "none", ...); a format not known here writes decimal. Counters are 64-bit,
// so a list that starts near the 32-bit limit keeps counting up.
[[nodiscard]] std::string listCounterText(std::string_view format, std::int64_t n);

// Appends `piece` to `marker` as far as kMaxListMarkerBytes allows, never cutting a UTF-8
// sequence.
void appendToMarker(std::string& marker, std::string_view piece);

// The Unicode letter shown for a private-use letter of a symbol font (U+F000 to U+F0FF);
// other letters are returned as they are.
[[nodiscard]] char32_t bulletLetter(char32_t c);

}  // namespace cw
