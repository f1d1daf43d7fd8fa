// ValueFormat: the value text of the settings sliders. A format holds exactly one
// floating-point conversion "%[flags][width][.precision]f" (flags "-+ 0#", an optional "l"),
// any other text, and "%%" for a percent sign; the value is written as C's printf writes it,
// but always with a "." and never in the process's locale (Qt sets the C library's locale from
// the environment, so printf itself could write "0,5").
//
//   formatValue("%.0f%%", 75.0) == "75%"
//   formatValue("%.1f pt", 12.25) == "12.2 pt"
//   formatValue("%d", 3) == ""                  // not a valid format: no text
//
// Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw {

struct ValueFormat {
  std::string prefix;  // literal text before the conversion, "%%" already made "%"
  std::string suffix;  // literal text after it
  bool leftAlign = false;
  bool plusSign = false;
  bool spaceSign = false;
  bool zeroPad = false;
  bool alternate = false;  // "#": a point even without decimals
  int width = 0;
  int precision = 6;
};

inline constexpr int kMaxValueFormatWidth = 64;
inline constexpr int kMaxValueFormatPrecision = 30;

// None unless the format is valid (above); widths over 64 and precisions over 30 are invalid.
[[nodiscard]] std::optional<ValueFormat> parseValueFormat(std::string_view format);
[[nodiscard]] std::string formatValue(const ValueFormat& format, double value);
// Empty text for an invalid format.
[[nodiscard]] std::string formatValue(std::string_view format, double value);

}  // namespace cw
