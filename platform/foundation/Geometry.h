// Plain geometry in logical pixels (points), Qt's y-down screen coordinates.
#pragma once

namespace cw {

// A position with x to the right and y down.
struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// An extent; nothing here keeps it positive.
struct Size {
  double width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Origin at the top-left corner, since y grows downward.
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] double minX() const { return x; }
  [[nodiscard]] double maxX() const { return x + width; }
  [[nodiscard]] double minY() const { return y; }
  [[nodiscard]] double maxY() const { return y + height; }
  // For x = 10 and width = 20: minX 10, midX 20, maxX 30.
  [[nodiscard]] double midX() const { return x + width / 2; }
  [[nodiscard]] Size size() const { return {width, height}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace cw
