/*
 * Tests ScriptAreaPainter, which lays out the model's script for a width using the rig's fonts and
 * paints it into a rectangle. layout() returns whether it laid the text out again. The tests check
 * that only the script, the font, the line spacing, the side padding and the width cause a new
 * layout. They also check how a font name is resolved, and, at device pixel ratios 1 and 2, that
 * painting stays inside its area and that painting at an opacity scales each premultiplied pixel
 * exactly.
 */
#include "app/teleprompter/qt/ScriptAreaPainter.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

class ScriptAreaTest : public ::testing::Test {
 protected:
  ShellRig rig;
  // Built from the rig's fonts, and declared after the rig so the fonts exist first.
  ScriptAreaPainter script{rig.fonts};
};

TEST_F(ScriptAreaTest, OnlyTheTextsOwnInputsLayItOutAgain) {
  // The first call must lay out; the same model and width then return false, because the earlier
  // layout is reused.
  ASSERT_TRUE(script.layout(*rig.model, 600));
  EXPECT_FALSE(script.layout(*rig.model, 600));
  struct Case {
    const char* name;
    std::function<void(TeleprompterModel&)> change;
    bool relayout;
  };
  const Case cases[] = {
      {"panel colour", [](TeleprompterModel& m) { m.setPanelColor({1, 0, 0, 1}); }, false},
      {"speed", [](TeleprompterModel& m) { m.setSpeed(33); }, false},
      {"text colour", [](TeleprompterModel& m) { m.setTextColor({1, 1, 0, 1}); }, false},
      {"playing", [](TeleprompterModel& m) { m.togglePlayPause(); }, false},
      {"script", [](TeleprompterModel& m) { m.setScript("new text"); }, true},
      {"font size", [](TeleprompterModel& m) { m.setFontSize(31); }, true},
      {"font name", [](TeleprompterModel& m) { m.setFontName("Georgia"); }, true},
      {"line spacing", [](TeleprompterModel& m) { m.setLineSpacing(3); }, true},
      {"side padding", [](TeleprompterModel& m) { m.setSidePadding(60); }, true},
  };
  // The cases are applied in turn to one model with one layout call each, so each result reflects
  // only the change since the previous call.
  for (const Case& c : cases) {
    c.change(*rig.model);
    EXPECT_EQ(script.layout(*rig.model, 600), c.relayout) << c.name;
  }
  // The width on its own also forces a new layout.
  EXPECT_TRUE(script.layout(*rig.model, 601)) << "width";
}

TEST_F(ScriptAreaTest, TheFontIsSemiboldAtItsSizeAndSystemOnlyByItsExactName) {
  struct Case {
    const char* name;
    bool exact;
  };
  // exact is false for names the rig's fonts do not match exactly, including lower-case "system".
  const Case cases[] = {{"Helvetica Neue", true}, {"Menlo", true}, {"system", false}, {"Nonexistent", false}};
  for (const Case& c : cases) {
    rig.model->setFontName(c.name);
    rig.model->setFontSize(27);
    script.layout(*rig.model, 600);
    EXPECT_EQ(script.font().exact, c.exact) << c.name;
    // The requested family name is kept even when the match is not exact.
    EXPECT_EQ(script.font().font.families().value(0), c.name);
    EXPECT_EQ(script.font().font.pixelSize(), 27);
    EXPECT_EQ(script.font().font.weight(), QFont::DemiBold);
  }
}

TEST_F(ScriptAreaTest, NothingIsDrawnOutsideTheAreaOrBelowItsVisibleBottom) {
  // 2000 W's at size 30 in a 200-wide layout run far below the area, so the clipping is exercised.
  rig.model->setScript(std::string(2000, 'W'));
  rig.model->setFontSize(30);
  script.layout(*rig.model, 200);
  for (double ratio : {1.0, 2.0}) {
    QImage image(static_cast<int>(300 * ratio), static_cast<int>(300 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The check below allows pixels only in x 50 to 250 and y 50 to 200, so the bottom 50 points
    // of the 200-high area must stay empty.
    script.paint(p, {QRectF(50, 50, 200, 200), 50, 10, 1, 1, 200, Qt::white});
    p.end();
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // The logical bounds are scaled by the ratio to compare device pixels.
        const bool in = x >= 50 * ratio && x < 250 * ratio && y >= 50 * ratio && y < 200 * ratio;
        const int a = qAlpha(image.pixel(x, y));
        if (!in) {
          // An ASSERT stops at the first stray pixel instead of reporting thousands.
          ASSERT_EQ(a, 0) << x << "," << y << " at " << ratio;
        }
        inside += a > 0;
      }
    // Guards against passing by drawing nothing.
    EXPECT_GT(inside, 1000);
  }
}

TEST_F(ScriptAreaTest, TextAtAnOpacityIsEachOfItsPixelsTimesTheOpacityIn256ths) {
  rig.model->setScript(std::string(3000, 'W'));
  rig.model->setFontSize(24);
  // 203 = 50 × 4 + 3 at ratio 1, and 406 = 101 × 4 + 2 at ratio 2.
  script.layout(*rig.model, 203);
  // Widths that leave one to three pixels after the last group of four.
  for (double ratio : {1.0, 2.0}) {
    auto paint = [&](double opacity) {
      QImage image(static_cast<int>(250 * ratio), static_cast<int>(200 * ratio), QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(ratio);
      image.fill(Qt::transparent);
      QPainter p(&image);
      // The fourth field is the text opacity that the two renders vary.
      script.paint(p, {QRectF(20, 10, 203, 180), 20, 5, opacity, 1, 190, Qt::white});
      return image;
    };
    const QImage plain = paint(1);
    const QImage faded = paint(0.75);  // the eyeline's text opacity: 192/256
    int text = 0;
    for (int y = 0; y < plain.height(); ++y) {
      // The premultiplied words themselves (pixel() would unpremultiply them).
      const auto* before = reinterpret_cast<const std::uint32_t*>(plain.constScanLine(y));
      const auto* after = reinterpret_cast<const std::uint32_t*>(faded.constScanLine(y));
      for (int x = 0; x < plain.width(); ++x) {
        const std::uint32_t c = before[x];
        // Channels are scaled in pairs: the mask picks blue and red, and the shifted word picks
        // green and alpha. Each pair is multiplied by 192 and shifted down 8 bits, which
        // truncates. For example, 255 becomes 191 (48960 / 256) and 128 becomes 96.
        const std::uint32_t expected = ((((c & 0x00ff00ffu) * 192) >> 8) & 0x00ff00ffu) |
                                       ((((c >> 8) & 0x00ff00ffu) * 192) & 0xff00ff00u);
        // Exact equality: the painted result must match this integer arithmetic bit for bit, with
        // no tolerance.
        ASSERT_EQ(after[x], expected) << x << "," << y << " at " << ratio;
        text += qAlpha(c) > 0;
      }
    }
    EXPECT_GT(text, 1000);
  }
}

}  // namespace
}  // namespace cw::test
