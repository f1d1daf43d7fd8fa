// The slider value texts: printf's fixed notation with one conversion, in every locale.
#include "app/settings/ValueFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace cw::test {
namespace {

// One row is shared by the exact-text test and the comparison with snprintf.
struct FormatCase {
  const char* format;
  double value;
  const char* text;
};

const FormatCase kCases[] = {
    {"%.0f%%", 75.0, "75%"},
    {"%.0f%%", 0.0, "0%"},
    {"%.0f%%", 100.0, "100%"},
    {"%.1f", 0.5, "0.5"},
    {"%.1f s", 2.0, "2.0 s"},
    {"%.0f pt", 15.0, "15 pt"},
    {"%.2f", 0.125, "0.12"},  // the binary value rounds half to even, as printf does
    {"%.2f", 0.375, "0.38"},
    {"%.0f", 0.5, "0"},
    {"%.0f", 1.5, "2"},
    {"%.0f", -0.4, "-0"},
    {"%f", 1.0, "1.000000"},
    {"%lf", 1.0, "1.000000"},
    {"%5.1f|", 3.14159, "  3.1|"},
    {"%-6.1f|", 3.14159, "3.1   |"},
    {"%06.1f", -3.14159, "-003.1"},
    {"%+.1f", 2.0, "+2.0"},
    {"% .1f", 2.0, " 2.0"},
    {"%#.0f", 3.0, "3."},
    {"%%%.0f%%", 5.0, "%5%"},
    {"%.1f", 1e20, "100000000000000000000.0"},
    {"%.1f", std::numeric_limits<double>::quiet_NaN(), "nan"},
    {"%.1f", std::numeric_limits<double>::infinity(), "inf"},
    {"%05.1f", -std::numeric_limits<double>::infinity(), " -inf"},
};

TEST(ValueFormat, WritesAsPrintfWrites) {
  for (const FormatCase& c : kCases) EXPECT_EQ(formatValue(c.format, c.value), c.text) << c.format << " " << c.value;
}

TEST(ValueFormat, AgreesWithPrintfInTheCLocale) {
  for (const FormatCase& c : kCases) {
    // The C standard leaves the spelling of NaN and infinity to the implementation, so only finite
    // rows are compared with the library.
    if (!std::isfinite(c.value)) continue;
    char buffer[256];
    // The format string is not a literal; each kCases format holds exactly one double conversion,
    // which matches the value passed.
    std::snprintf(buffer, sizeof buffer, c.format, c.value);
    EXPECT_EQ(formatValue(c.format, c.value), buffer) << c.format;
  }
}

TEST(ValueFormat, RefusesAnythingButOneFloatingPointConversion) {
  // Refused: an empty string, no conversion, two conversions, integer, string, e and g
  // conversions, star widths, a lone or unfinished percent, width or precision 100, and the L and
  // h modifiers. formatValue then returns "".
  for (const char* bad : {"", "75%", "%d", "%s", "%.1f %.1f", "%e", "%g", "%*.1f", "%.*f", "%", "%.1", "%5",
                          "%.100f", "%100.1f", "%Lf", "%hf"}) {
    EXPECT_FALSE(parseValueFormat(bad).has_value()) << bad;
    EXPECT_EQ(formatValue(bad, 1.0), "") << bad;
  }
}

// Qt sets the C library's locale from the environment; a German one writes decimal commas.
TEST(ValueFormat, IgnoresTheProcessLocale) {
  // The locale name is copied, because the pointer setlocale returns may be overwritten by the
  // next call.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup generates the de_DE.UTF-8 locale";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
  const std::string printfText = buffer;
  const std::string ours = formatValue("%.1f", 0.5);
  // 0.75 × 100 is exactly 75.0 in binary, so the text is "75%".
  const std::string percent = formatValue("%.0f%%", 0.75 * 100);
  // The locale is restored right after the three formatting calls, so only they run under de_DE.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(printfText, "0,5") << "the locale is in force";
  EXPECT_EQ(ours, "0.5");
  EXPECT_EQ(percent, "75%");
}

}  // namespace
}  // namespace cw::test
