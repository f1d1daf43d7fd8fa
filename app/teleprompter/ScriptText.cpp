/*
 * Supplies the text, font and wrap-width rules both teleprompter views use.
 */
#include "app/teleprompter/ScriptText.h"

#include <algorithm>

namespace cw {

std::string_view scriptDisplayText(std::string_view script) { return script.empty() ? std::string_view(" ") : script; }

ScriptFont scriptFont(std::string_view fontName, double fontSize) {
  if (fontName == "System") return {true, {}, fontSize};
  return {false, std::string(fontName), fontSize};
}

double scriptWrapWidth(double width, double sidePadding) {
  // Negative padding counts as 0, so (100, -5) gives 100. Padding 60 on width 100 gives 0.
  double w = width - 2 * std::max(sidePadding, 0.0);
  return w > 0 ? w : 0;
}

}  // namespace cw
