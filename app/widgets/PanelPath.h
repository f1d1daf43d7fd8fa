// PanelPath: an outline as a list of path elements in points (origin top-left, y down),
// the form a painter path is built from: move, line, quadratic curve, close.
//
//   PanelPath p;
//   p.moveTo({0, 0}); p.lineTo({10, 0}); p.quadTo({10, 5}, {5, 5}); p.close();
//   for (const PathElement& e : p.elements) ...   // QPainterPath::moveTo / lineTo / quadTo / closeSubpath
#pragma once

#include <vector>

#include "platform/foundation/Geometry.h"

namespace cw {

struct PathElement {
  enum class Kind { moveTo, lineTo, quadTo, close };
  Kind kind = Kind::moveTo;
  Point to;       // end point (unused by close)
  Point control;  // control point of a quadTo
  friend bool operator==(const PathElement&, const PathElement&) = default;
};

struct PanelPath {
  std::vector<PathElement> elements;

  void moveTo(Point p) { elements.push_back({PathElement::Kind::moveTo, p, {}}); }
  void lineTo(Point p) { elements.push_back({PathElement::Kind::lineTo, p, {}}); }
  void quadTo(Point control, Point p) { elements.push_back({PathElement::Kind::quadTo, p, control}); }
  void close() { elements.push_back({PathElement::Kind::close, {}, {}}); }

  [[nodiscard]] bool isClosed() const {
    return !elements.empty() && elements.back().kind == PathElement::Kind::close;
  }
};

}  // namespace cw
