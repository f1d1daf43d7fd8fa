/*
 * Checks TextLayoutCache through its public calls. update() lays text out only when one of its
 * inputs changes and reports whether it did. height() and lineCount() follow from the inset, the
 * line height and the spacing between lines. copyInto() paints the layout into an image through a
 * pool of tiles, and each tile is rendered once until the colour changes. Each case builds the
 * shared offscreen QApplication in SetUp before any font is made. Heights are compared with a
 * one-line layout of the same font, not fixed pixel sizes, so the checks hold for whatever system
 * font the platform supplies.
 */
#include "platform/ui/TextLayoutCache.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <cmath>
#include <limits>
#include <string>

#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

// The platform's general font at a pixel size. The default is 20, and the "font size" case passes
// 21 to force a new layout with an otherwise equal font.
QFont font(int px = 20) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setPixelSize(px);
  return f;
}

// Joins n copies of text with "\n" and leaves no trailing newline, so lines(3) gives three lines
// with two breaks between them.
std::string lines(int n, const char* text = "\u2588\u2588\u2588\u2588") {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "\n" : "") + std::string(text);
  return s;
}

// Counts the pixels in r, both edges included, that have any alpha at all, which are the ones the
// text painted onto a cleared image.
int coverage(const QImage& image, QRect r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
  return n;
}

class TextLayoutCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  TextLayoutCache text;
  // The height of a single line with no spacing, padding or inset, the unit that the height checks
  // multiply.
  double oneLine() {
    TextLayoutCache one;
    one.update("x", font(), 0, 0, 300, 0);
    return one.height();
  }
};

TEST_F(TextLayoutCacheTest, LaysOutAgainOnlyWhenAnInputChanges) {
  // The first update lays the text out and returns true; the identical call after it changes
  // nothing and returns false.
  ASSERT_TRUE(text.update("one two", font(), 10, 45, 600, 6));
  EXPECT_FALSE(text.update("one two", font(), 10, 45, 600, 6));
  struct Case {
    const char* name;
    std::string text;
    QFont f;
    double spacing, padding, width, inset;
  };
  // Each row keeps the earlier rows' changes and alters one more input, so it differs from the row
  // before only in the input it names.
  const Case changes[] = {
      {"text", "one three", font(), 10, 45, 600, 6},  {"font size", "one three", font(21), 10, 45, 600, 6},
      {"spacing", "one three", font(21), 11, 45, 600, 6}, {"padding", "one three", font(21), 11, 46, 600, 6},
      {"width", "one three", font(21), 11, 46, 601, 6}, {"inset", "one three", font(21), 11, 46, 601, 7},
  };
  std::uint64_t count = text.layoutCount();
  for (const Case& c : changes) {
    EXPECT_TRUE(text.update(c.text, c.f, c.spacing, c.padding, c.width, c.inset)) << c.name;
    EXPECT_FALSE(text.update(c.text, c.f, c.spacing, c.padding, c.width, c.inset)) << c.name;
    // layoutCount rises by exactly one for each changed input and stays put on the repeated call.
    EXPECT_EQ(text.layoutCount(), ++count) << c.name;
  }
}

TEST_F(TextLayoutCacheTest, HeightIsTheInsetTheLinesAndTheSpacingBetweenThem) {
  const double h = oneLine();
  ASSERT_GT(h, 10);
  struct Case {
    std::string text;
    double spacing;
    std::size_t lines;
  };
  // "\r\n", a lone "\r" and "\n" each end a line, an empty line between two breaks counts, and a
  // trailing "\n" adds an empty last line. For "a\n\nb" with spacing 5 the height is 6 + 3h + 2 ×
  // 5.
  const Case cases[] = {
      {" ", 10, 1}, {"a\nb\nc", 10, 3}, {"a\r\nb", 0, 2}, {"a\rb", 4, 2}, {"a\n\nb", 5, 3}, {"a\n", 10, 2},
  };
  for (const Case& c : cases) {
    text.update(c.text, font(), c.spacing, 45, 600, 6);
    EXPECT_EQ(text.lineCount(), c.lines) << c.text;
    EXPECT_DOUBLE_EQ(text.height(), 6 + c.lines * h + (c.lines - 1) * c.spacing) << c.text;
  }
}

TEST_F(TextLayoutCacheTest, LinesWrapAtTheWidthLessBothPaddings) {
  const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor";
  text.update(words, font(), 0, 0, 200, 0);
  const std::size_t narrow = text.lineCount();
  // Padding comes off both sides: 400 − 2 × 100 leaves the same 200 that the first layout had, so
  // both wrap to the same count.
  text.update(words, font(), 0, 100, 400, 0);
  EXPECT_EQ(text.lineCount(), narrow);
  text.update(words, font(), 0, -50, 200, 0);  // a negative padding counts as 0
  EXPECT_EQ(text.lineCount(), narrow);
  text.update(words, font(), 0, 0, 2000, 0);
  EXPECT_EQ(text.lineCount(), 1u);
  // Makes sure the narrow width really wraps, so the equal counts above mean something.
  EXPECT_GT(narrow, 3u);
}

TEST_F(TextLayoutCacheTest, InputsThatAreNotFiniteCountAsZeroAndTheWidthIsLimited) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // NaN spacing, NaN inset and infinite padding all count as zero, so two lines measure exactly
  // two one-line heights.
  text.update("a\nb", font(), nan, inf, 300, nan);
  EXPECT_DOUBLE_EQ(text.height(), 2 * oneLine());
  text.update("a", font(), 0, 0, 1e12, 0);
  EXPECT_EQ(text.width(), TextLayoutCache::kMaxBlockWidth);
  text.update("a", font(), 0, 0, -5, 0);
  EXPECT_EQ(text.width(), 0);
}

TEST_F(TextLayoutCacheTest, CopiesAreTheSameAcrossTileBoundariesAtBothRatios) {
  for (double ratio : {1.0, 2.0}) {
    TextLayoutCache block;
    block.update(lines(60, "scroll \u2588 text"), font(), 4, 10, 200, 6);
    // Device-pixel size of the whole block, with the height rounded up; at ratio 2 a height of
    // 1000.5 gives 2001 rows.
    const int wPx = static_cast<int>(200 * ratio), hPx = static_cast<int>(std::ceil(block.height() * ratio));
    // More than three tiles tall, so the scrolled windows below cross tile boundaries.
    ASSERT_GT(block.height(), 3 * TextLayoutCache::kTileHeight);
    QImage whole(wPx, hPx, QImage::Format_ARGB32_Premultiplied);
    block.copyInto(whole, {0, 0}, whole.rect(), Qt::white, ratio);
    ASSERT_GT(coverage(whole, whole.rect()), 1000);

    // A window scrolled to rows that straddle tile boundaries, shifted right by 7 pixels.
    for (int scroll : {0, 250, 255, 256, 511, 700}) {
      const int s = static_cast<int>(scroll * ratio);
      QImage window(wPx + 20, static_cast<int>(100 * ratio), QImage::Format_ARGB32_Premultiplied);
      window.fill(Qt::red);  // every pixel must be written
      block.copyInto(window, {7, -s}, window.rect(), Qt::white, ratio);
      for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
          // Inside the block, every pixel must match the whole render at the same offset; outside
          // it, including the 7-pixel left margin and below the text, it must be cleared to 0, so
          // no red may survive.
          const QRgb expected = (x >= 7 && x < 7 + wPx && y + s < hPx) ? whole.pixel(x - 7, y + s) : 0u;
          ASSERT_EQ(window.pixel(x, y), expected) << "ratio " << ratio << " scroll " << scroll << " at " << x << "," << y;
        }
    }
  }
}

TEST_F(TextLayoutCacheTest, ScrollingRendersEachTileOnceAndKeepsThePoolSmall) {
  text.update(lines(400, "scroll text"), font(), 4, 10, 300, 6);
  QImage window(300, 200, QImage::Format_ARGB32_Premultiplied);
  // Down to where the window's bottom meets the text's end, whatever the font's line height
  // makes of the last tile (a sliver of a pixel or two with some fonts).
  const int end = static_cast<int>(std::ceil(text.height() - 200));
  // Steps of 3 rows, then the exact end, so the last tile is reached however end falls relative to
  // a multiple of 3.
  for (int y = 0; y < end; y += 3) text.copyInto(window, {0, -y}, window.rect(), Qt::white, 1);
  text.copyInto(window, {0, -end}, window.rect(), Qt::white, 1);
  const auto tiles = static_cast<std::uint64_t>(std::ceil(text.height() / TextLayoutCache::kTileHeight));
  EXPECT_EQ(text.tileRenderCount(), tiles);
  EXPECT_LE(text.tilePoolSize(), 2u);
  // A new colour renders the visible tiles again.
  text.copyInto(window, {0, 0}, window.rect(), Qt::yellow, 1);
  // A new colour at the top of the text costs one more tile render; the tiles cached in the
  // earlier colour are not reused.
  EXPECT_EQ(text.tileRenderCount(), tiles + 1);
  int yellow = 0, other = 0;
  for (int y = 0; y < window.height(); ++y)
    for (int x = 0; x < window.width(); ++x) {
      // Unpremultiplies each pixel before judging its colour and skips faint antialiased edges
      // with alpha under 200. Any solid pixel that is not yellow is reported once with its
      // position, and the rest are only counted.
      const QColor c = QColor::fromRgba(qUnpremultiply(window.pixel(x, y)));
      if (c.alpha() < 200) continue;
      if (c.red() > 240 && c.green() > 240 && c.blue() < 15) {
        ++yellow;
      } else {
        if (other++ == 0) ADD_FAILURE() << "not yellow: " << c.red() << "," << c.green() << "," << c.blue() << "," << c.alpha() << " at " << x << "," << y;
      }
    }
  EXPECT_GT(yellow, 50);
  EXPECT_EQ(other, 0);
}

TEST_F(TextLayoutCacheTest, BeforeAnyLayoutACopyIsTransparent) {
  QImage window(50, 50, QImage::Format_ARGB32_Premultiplied);
  window.fill(Qt::red);
  // With no update yet, copyInto leaves no visible pixel over the red fill.
  text.copyInto(window, {0, 0}, window.rect(), Qt::white, 1);
  EXPECT_EQ(coverage(window, window.rect()), 0);
  EXPECT_EQ(text.height(), 0);
}

}  // namespace
}  // namespace cw::test
