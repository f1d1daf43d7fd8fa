#include "platform/ui/ResolvedFont.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <limits>

#include "tests/fakes/FakeFontLookup.h"
#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

TEST(ResolvedFont, PointsAreWholeLogicalPixelsWithinLimits) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, int> cases[] = {{15, 15},   {40.4, 40},  {40.5, 41},    {0.2, 1},    {-3, 1},
                                          {std::nan(""), 1}, {inf, kMaxFontPixelSize}, {-inf, 1}, {1e300, kMaxFontPixelSize}};
  for (auto [points, pixels] : cases) EXPECT_EQ(fontPixelSize(points), pixels) << points;
}

TEST(ResolvedFont, SizesArePixelSizesSoQtDoesNotScaleThem) {
  qtApp();
  const QFont system = systemFontAt(15, QFont::DemiBold);
  EXPECT_EQ(system.pixelSize(), 15);
  EXPECT_EQ(system.weight(), QFont::DemiBold);
  EXPECT_EQ(QFontInfo(system).pixelSize(), 15);
  const QFont mono = monospacedFontAt(9, QFont::Medium);
  EXPECT_EQ(mono.pixelSize(), 9);
  EXPECT_EQ(QFontInfo(mono).pixelSize(), 9);
}

// Readouts (times left, slider values, the save folder, the remote's address) keep their width
// and columns as their characters change, on a desktop whose first monospace offer has glyphs
// of two widths (fonts-noto-mono) too.
TEST(ResolvedFont, TheMonospacedFontGivesEveryCharacterOneAdvance) {
  qtApp();
  const QString text = QString::fromUtf8("0123456789:-/.,%+ WPMpt_@~abcxyzAMWil|");
  for (auto [points, weight] : {std::pair{9.0, QFont::Medium}, {11.0, QFont::Normal}, {13.0, QFont::Bold}}) {
    const QFont mono = monospacedFontAt(points, weight);
    const QFontInfo drawn(mono);
    const QFontMetricsF metrics(mono);
    const qreal advance = metrics.horizontalAdvance(QChar('0'));
    EXPECT_GT(advance, 0);
    for (QChar c : text) EXPECT_EQ(metrics.horizontalAdvance(c), advance) << drawn.family().toStdString() << " '" << c.toLatin1() << "'";
    // Every glyph of the face, not only these: what fontconfig counts and Qt reports.
    EXPECT_TRUE(drawn.fixedPitch()) << drawn.family().toStdString();
  }
}

TEST(ResolvedFont, ANamedFontIsCheckedByItsExactNameAndDrawnEitherWay) {
  qtApp();
  FakeFontLookup lookup;
  lookup.installed = {"DejaVu Serif"};
  const ResolvedFont exact = namedFontAt("DejaVu Serif", 40, QFont::DemiBold, lookup);
  EXPECT_TRUE(exact.exact);
  EXPECT_EQ(exact.font.families().value(0), "DejaVu Serif");
  EXPECT_EQ(exact.font.pixelSize(), 40);
  // A different case is another name; drawing falls back to what fontconfig substitutes.
  const ResolvedFont other = namedFontAt("dejavu serif", 40, QFont::DemiBold, lookup);
  EXPECT_FALSE(other.exact);
  EXPECT_EQ(other.font.families().value(0), "dejavu serif");
  EXPECT_FALSE(QFontInfo(namedFontAt("No Such Font", 12, QFont::Normal, lookup).font).family().isEmpty());
}

// The font menu stores PostScript names; a face named so is drawn as itself, not substituted.
TEST(ResolvedFont, APostScriptOrFullNameIsDrawnInThatFace) {
  qtApp();
  const auto lookup = makeFontconfigLookup();
  struct Case {
    const char* name;
    const char* family;
    const char* style;
  } cases[] = {
      {"DejaVuSans-Bold", "DejaVu Sans", "Bold"},
      {"DejaVu Serif Bold", "DejaVu Serif", "Bold"},
      {"DejaVuSansMono", "DejaVu Sans Mono", "Book"},
  };
  for (const Case& c : cases) {
    const ResolvedFont f = namedFontAt(c.name, 20, QFont::Normal, *lookup);
    EXPECT_TRUE(f.exact) << c.name;
    const QFontInfo drawn(f.font);
    EXPECT_EQ(drawn.family(), c.family) << c.name;
    EXPECT_EQ(drawn.styleName(), c.style) << c.name;
    EXPECT_EQ(drawn.pixelSize(), 20) << c.name;
  }
}

}  // namespace
}  // namespace cw::test
