// List markers as word processors show them: a level's counter in its number format, and the
// bullets of the Symbol and Wingdings fonts as the Unicode letters they look like. Shared by
// the .docx and .doc readers.
//
//   listCounterText("lowerRoman", 4);   // "iv"
//   bulletLetter(0xF0B7);               // U+2022
//
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace cw {

// `n` written in a number format of WordprocessingML ("decimal", "lowerLetter", "upperRoman",
// "decimalZero", "none", ...); a format not known here writes decimal.
[[nodiscard]] std::string listCounterText(std::string_view format, int n);

// The Unicode letter shown for a private-use letter of a symbol font (U+F000 to U+F0FF);
// other letters are returned as they are.
[[nodiscard]] char32_t bulletLetter(char32_t c);

}  // namespace cw
