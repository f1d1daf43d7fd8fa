// SymbolIcons: the symbols the panels draw, our own outlines made with QPainterPath, each
// looked up by its symbol name ("play.fill", "gearshape", "lightswitch.on",
// "menubar.dock.rectangle" for the tray, "doc.text" for the settings' sidebar). A symbol fills
// the largest square centred in the box it is given.
//
//   paintSymbol(painter, "pause.fill", QRectF(6, 6, 12, 12), Qt::white);
//   for (std::string_view name : symbolNames()) ...
//
// Main thread only (QPainter); never blocks.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <string_view>
#include <vector>

class QPainter;

namespace cw {

// The side of a symbol's box for a symbol font of `points` (its glyphs run a little larger
// than the font's nominal size).
inline constexpr double kSymbolBoxPerPoint = 1.1;

[[nodiscard]] const std::vector<std::string_view>& symbolNames();
[[nodiscard]] bool hasSymbol(std::string_view name);

// The symbol's filled outline in `box`; an empty path for an unknown name.
[[nodiscard]] QPainterPath symbolPath(std::string_view name, const QRectF& box);

// Fills the symbol antialiased in `color`. An unknown name draws nothing and gives false.
bool paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

}  // namespace cw
