// List markers: counters in their number formats, and markers that stay short.
#include "app/settings/import/ListMarkers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace cw::test {
namespace {

TEST(ListMarkers, CountersAreWrittenInTheirFormatsUpToTheirLimits) {
  struct Case {
    const char* format;
    std::int64_t n;
    std::string text;
  };
  const Case cases[] = {
      {"lowerLetter", 1, "a"},
      {"lowerLetter", 27, "aa"},
      {"upperLetter", 52, "ZZ"},
      {"lowerLetter", kMaxLetterCounter, std::string(32, 'z')},
      // Past the limit letters would repeat millions of times (82 MB near the 32-bit limit).
      {"lowerLetter", kMaxLetterCounter + 1, std::to_string(kMaxLetterCounter + 1)},
      {"lowerLetter", INT_MAX, "2147483647"},
      {"upperRoman", 1994, "MCMXCIV"},
      {"lowerRoman", 4000, "4000"},
      {"decimal", std::int64_t{INT_MAX} + 1, "2147483648"},
      {"decimalZero", 7, "07"},
      {"none", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(listCounterText(c.format, c.n), c.text) << c.format << " " << c.n;
}

TEST(ListMarkers, AMarkerStopsAtItsLimitWithoutCuttingALetter) {
  std::string marker(kMaxListMarkerBytes - 1, 'x');
  appendToMarker(marker, "\u2022");  // three bytes; only one fits
  EXPECT_EQ(marker.size(), kMaxListMarkerBytes - 1);
  appendToMarker(marker, "yz");
  EXPECT_EQ(marker, std::string(kMaxListMarkerBytes - 1, 'x') + "y");
  appendToMarker(marker, "more");
  EXPECT_EQ(marker.size(), kMaxListMarkerBytes);
}

}  // namespace
}  // namespace cw::test
