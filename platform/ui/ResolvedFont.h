// ResolvedFont: fonts at a size in logical pixels, as the panels draw them. Sizes are given in
// points that mean logical pixels on screen, so they are set as pixel sizes and Qt's 96/72
// point scaling never enlarges them. A named font is checked by its exact name; a name no
// installed font has is still drawn, in the font fontconfig substitutes for it.
//
//   QFont body = systemFontAt(15, QFont::DemiBold);
//   ResolvedFont f = namedFontAt("DejaVu Serif", 40, QFont::DemiBold, lookup);
//   if (!f.exact) ...   // drawn in a substitute
//
// Main thread; the first use may block briefly while fontconfig loads its configuration.
#pragma once

#include <QFont>
#include <string_view>

#include "platform/foundation/FontLookup.h"

namespace cw {

inline constexpr int kMinFontPixelSize = 1;
inline constexpr int kMaxFontPixelSize = 2048;  // far beyond any panel, well within Qt's limits

// The nearest whole pixel size within [kMinFontPixelSize, kMaxFontPixelSize]; NaN gives the
// smallest.
[[nodiscard]] int fontPixelSize(double points);

// The system's general font.
[[nodiscard]] QFont systemFontAt(double points, QFont::Weight weight);
// The system's monospaced font: a face whose every glyph has one advance.
[[nodiscard]] QFont monospacedFontAt(double points, QFont::Weight weight);

struct ResolvedFont {
  QFont font;
  bool exact = false;  // a font of exactly that name is installed
};

[[nodiscard]] ResolvedFont namedFontAt(std::string_view name, double points, QFont::Weight weight,
                                       const FontLookup& lookup);

}  // namespace cw
