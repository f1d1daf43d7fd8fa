// RGBAColor: an sRGB colour with opacity, components normally 0-1. Stored as the list
// [red, green, blue, alpha].
#pragma once

namespace cw {

struct RGBAColor {
  double red = 0, green = 0, blue = 0, alpha = 1;

  static constexpr RGBAColor white() { return {1, 1, 1, 1}; }
  static constexpr RGBAColor black() { return {0, 0, 0, 1}; }

  friend bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

}  // namespace cw
