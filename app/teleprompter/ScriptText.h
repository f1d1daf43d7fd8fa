// ScriptText: how both teleprompter views set the script: the text to lay out, the font
// rule and the wrapping width.
//
//   scriptDisplayText("") == " "                 // one line to lay out and measure
//   scriptFont("System", 40).isSystem == true    // exact, case-sensitive
//   scriptWrapWidth(600, 40) == 520
//
// Pure decisions.
#pragma once

#include <string>
#include <string_view>

namespace cw {

inline constexpr double kScriptTopInset = 6;  // points above the first line, part of the measured height

struct ScriptFont {
  bool isSystem = false;  // the system font; no rounded design exists here
  std::string family;     // the name to look up when not the system font
  double pointSize = 0;   // logical pixels on screen; always semibold
  friend bool operator==(const ScriptFont&, const ScriptFont&) = default;
};

[[nodiscard]] std::string_view scriptDisplayText(std::string_view script);
[[nodiscard]] ScriptFont scriptFont(std::string_view fontName, double fontSize);
// The width lines wrap at: `width` less the side padding (never negative) on both sides.
[[nodiscard]] double scriptWrapWidth(double width, double sidePadding);

}  // namespace cw
