/*
 * Parses a printf-style format with exactly one %f conversion into a ValueFormat, then renders
 * doubles from it. The digits come from to_chars, whose output does not depend on the C locale,
 * and sign, padding and literal text are added around them as printf would. The string overload
 * parses the format again on every call.
 */
#include "app/settings/ValueFormat.h"

#include <array>
#include <charconv>
#include <cmath>

namespace cw {

std::optional<ValueFormat> parseValueFormat(std::string_view format) {
  ValueFormat f;
  bool seen = false;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i++];
    if (c != '%') {
      (seen ? f.suffix : f.prefix).push_back(c);
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      (seen ? f.suffix : f.prefix).push_back('%');
      ++i;
      continue;
    }
    if (seen) return std::nullopt;  // a second conversion
    // Flags may repeat and come in any order; the first character that is not a flag ends them.
    for (; i < format.size(); ++i) {
      const char flag = format[i];
      if (flag == '-') f.leftAlign = true;
      else if (flag == '+') f.plusSign = true;
      else if (flag == ' ') f.spaceSign = true;
      else if (flag == '0') f.zeroPad = true;
      else if (flag == '#') f.alternate = true;
      else break;
    }
    int width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      width = width * 10 + (format[i++] - '0');
      // The limit is checked after each digit, so a long run of digits is refused before width can
      // overflow.
      if (width > kMaxValueFormatWidth) return std::nullopt;
    }
    f.width = width;
    if (i < format.size() && format[i] == '.') {
      // A '.' without digits means precision 0, as in printf, so "%.f" writes 2.5 as "2".
      ++i;
      int precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        precision = precision * 10 + (format[i++] - '0');
        if (precision > kMaxValueFormatPrecision) return std::nullopt;
      }
      f.precision = precision;
    }
    if (i < format.size() && format[i] == 'l') ++i;
    if (i >= format.size() || format[i] != 'f') return std::nullopt;
    ++i;
    seen = true;
  }
  if (!seen) return std::nullopt;
  return f;
}

std::string formatValue(const ValueFormat& f, double value) {
  std::string digits;
  // signbit gives -0.0 a minus sign as printf does, so "%.1f" writes "-0.0".
  bool negative = std::signbit(value);
  bool finite = std::isfinite(value);
  if (std::isnan(value)) {
    digits = "nan";
  } else if (!finite) {
    digits = "inf";
  } else {
    // Fixed notation of the exact binary value, rounded as printf rounds it.
    std::array<char, 512> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                   std::chars_format::fixed, f.precision);
    if (ec != std::errc()) return {};
    digits.assign(buffer.data(), end);
    if (f.alternate && f.precision == 0) digits.push_back('.');
  }
  std::string sign;
  if (negative) sign = "-";
  else if (f.plusSign) sign = "+";
  else if (f.spaceSign) sign = " ";

  std::string body;
  const std::size_t length = sign.size() + digits.size();
  const std::size_t width = static_cast<std::size_t>(f.width);
  // With "%08.2f" and -3.5: digits "3.50" and sign "-" give length 5, so three zeros go after the
  // sign, giving "-0003.50". Left alignment wins over zero padding, and nan or inf are padded with
  // spaces.
  if (length >= width) {
    body = sign + digits;
  } else if (f.leftAlign) {
    body = sign + digits + std::string(width - length, ' ');
  } else if (f.zeroPad && finite) {
    body = sign + std::string(width - length, '0') + digits;
  } else {
    body = std::string(width - length, ' ') + sign + digits;
  }
  return f.prefix + body + f.suffix;
}

std::string formatValue(std::string_view format, double value) {
  auto parsed = parseValueFormat(format);
  return parsed ? formatValue(*parsed, value) : std::string();
}

}  // namespace cw
