/*
 * Tests TeleprompterPanelView, the panel that draws a background or camera picture, the scrolling
 * script with its top and bottom fades, a countdown bar and a PanelStatusBar along the bottom.
 * make() sets the panel width on the model, then builds, sizes, shows and syncs the view. render()
 * settles the rig and renders at a device pixel ratio, so the tests change the model, render and
 * probe pixels at logical points. Time passes only when the fake main clock is advanced, and
 * playFor() runs the model's start delay before the seconds of playing. Other tests check which
 * redraw schedules run, the frame size reported to the camera source, and that rewrapping keeps
 * the committed offset.
 */
#include "app/teleprompter/qt/TeleprompterPanelView.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <cmath>
#include <string>

#include "app/panels/qt/ControlPanelsToggleButton.h"
#include "app/panels/qt/PanelResizeHandle.h"
#include "app/teleprompter/StatusBar.h"
#include "app/teleprompter/TeleprompterLayers.h"
#include "app/teleprompter/qt/PanelStatusBar.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {


// Joins n copies with newlines and no trailing newline, so the text is exactly n lines.
std::string blockLines(int n, const char* line = "\u2588\u2588\u2588\u2588\u2588\u2588") {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "\n" : "") + std::string(line);
  return s;
}

// The centre of the device pixel a logical probe at y lands on.
double pixelCentre(double y, double ratio) { return (std::floor(y * ratio) + 0.5) / ratio; }

class PanelViewTest : public ::testing::Test {
 protected:
  ShellRig rig;
  std::unique_ptr<TeleprompterPanelView> view;

  // The panel width is read from the model, so it is set before the view is built.
  void make(int w, int h) {
    rig.model->setNotchPanelWidth(w);
    view = std::make_unique<TeleprompterPanelView>(rig.services());
    view->resize(w, h);
    view->show();  // as its panel shows it
    view->sync();  // as the resize event of a shown panel would
    rig.settle();
  }
  QImage render(double ratio) {
    // Settling first lets pending model changes reach the view before it is drawn.
    rig.settle();
    return renderWidget(*view, ratio);
  }
  // Plays from the top: the countdown, then `seconds` of playing.
  void playFor(double seconds) {
    rig.model->togglePlayPause();
    // The delay is read from the model, so this works for any start delay; the ASSERT makes sure
    // the seconds below are counted while playing.
    rig.main.advance(secs(rig.model->startDelaySeconds()()));
    ASSERT_TRUE(rig.model->isPlaying()());
    rig.main.advance(secs(seconds));
  }
};

TEST_F(PanelViewTest, TheBackgroundIsOpaqueWithTheEyelineAndAtThePanelOpacityWithout) {
  make(400, 200);
  rig.model->setScript("");
  rig.model->setOpacity(0.5);
  rig.model->setEyelineCameraOpacity(0.5);
  for (double ratio : kRatios) {
    rig.model->setEyelineEnabled(false);
    rig.model->setTopFadeOpacity(0);
    QImage off = render(ratio);
    // Panel opacity 0.5 gives alpha 128 (127.5 rounded).
    EXPECT_TRUE(near(probe(off, 5, 100), 0, 0, 0, 128)) << describe(probe(off, 5, 100));
    EXPECT_TRUE(near(probe(off, 200, 100), 0, 0, 0, 128));  // no camera picture

    rig.model->setEyelineEnabled(true);
    rig.model->setTopFadeOpacity(0);
    QImage dark = render(ratio);  // no frame yet: the picture is black
    EXPECT_TRUE(near(probe(dark, 5, 100), 0, 0, 0, 255)) << describe(probe(dark, 5, 100));
    EXPECT_TRUE(near(probe(dark, 200, 100), 0, 0, 0, 255));

    // Camera opacity 0.5 of red over the black panel gives 128, 0, 0.
    rig.frames.set(twoToneFrame(64, 32, Qt::red, Qt::red));
    QImage lit = render(ratio);
    EXPECT_TRUE(near(probe(lit, 200, 100), 128, 0, 0, 255)) << describe(probe(lit, 200, 100));
    EXPECT_TRUE(near(probe(lit, 16, 100), 128, 0, 0, 255)) << "inset 14 on the left";
    EXPECT_TRUE(near(probe(lit, 12, 100), 0, 0, 0, 255)) << "outside the inset";
    // A probe in the corner at the inset point lands outside the rounded clip, so it shows black.
    EXPECT_TRUE(near(probe(lit, 14.5, 14.5), 0, 0, 0, 255)) << "the rounded corner is cut";
    EXPECT_TRUE(near(probe(lit, 22, 22), 128, 0, 0, 255));
    rig.frames.set(nullptr);
  }
}

// A faded picture lies over the panel colour once: alpha x picture + (1 - alpha) x panel.
TEST_F(PanelViewTest, AFadedCameraPictureBlendsWithThePanelColourOnce) {
  make(400, 200);
  rig.model->setScript("");
  rig.model->setEyelineEnabled(true);
  rig.model->setTopFadeOpacity(0);
  rig.model->setEyelineCameraOpacity(0.5);
  // The expected colour is 0.5 × picture + 0.5 × panel. Red over white gives 255, 128, 128, and
  // the missing picture counts as black, so over white it gives 128 grey.
  struct Case {
    RGBAColor panel;
    bool frame;
    int r, g, b;
  } cases[] = {
      {{1, 1, 1, 1}, true, 255, 128, 128},  // red over white
      {{0, 0, 0, 1}, true, 128, 0, 0},
      {{0, 0, 1, 1}, true, 128, 0, 128},
      {{1, 1, 1, 1}, false, 128, 128, 128},  // no picture yet: black, faded as the picture would be
  };
  for (const Case& c : cases) {
    rig.model->setPanelColor(c.panel);
    rig.frames.set(c.frame ? twoToneFrame(64, 32, Qt::red, Qt::red) : nullptr);
    for (double ratio : kRatios) {
      const QColor seen = probe(render(ratio), 200, 100);
      EXPECT_TRUE(near(seen, c.r, c.g, c.b, 255)) << describe(seen) << " over panel " << c.panel.red << ","
                                                   << c.panel.green << "," << c.panel.blue << " at " << ratio;
    }
  }
  rig.frames.set(nullptr);
}

TEST_F(PanelViewTest, TheCameraPictureReachesTheStripAndEachNewFrameReplacesIt) {
  make(400, 200);
  rig.model->setScript("");
  rig.model->setEyelineEnabled(true);
  rig.model->setTopFadeOpacity(0);
  // A 36-high strip puts the top at 164, as checked at the end of this file.
  const double stripTop = 200 - kStatusBarHeight;
  for (double ratio : kRatios) {
    for (QColor colour : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green)}) {
      rig.frames.set(twoToneFrame(64, 36, colour, colour));
      const QImage image = render(ratio);
      // The second probe sits half a device pixel above the strip, so the picture must reach its
      // edge (163.5 at ratio 1, 163.75 at ratio 2).
      for (double y : {100.0, stripTop - 0.5 / ratio}) {
        const QColor c = probe(image, 200, y);
        EXPECT_TRUE(near(c, colour.red(), colour.green(), colour.blue(), 255)) << describe(c) << " at " << y;
      }
      EXPECT_FALSE(near(probe(image, 200, stripTop + 1), colour.red(), colour.green(), colour.blue(), 255, 60))
          << "the strip covers it";
    }
    rig.frames.set(nullptr);
  }
}

// The view tells its source the device pixels it shows the camera picture at, so that the
// camera serves no more: the eyeline strip at each ratio, nothing without the eyeline or hidden.
TEST_F(PanelViewTest, ThePictureSizeShownReachesTheSource) {
  make(400, 200);
  rig.model->setEyelineEnabled(true);
  rig.frames.set(twoToneFrame(64, 36, Qt::red, Qt::red));
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    rig.frames.shown.clear();
    render(ratio);
    ASSERT_FALSE(rig.frames.shown.empty());
    // The picture's inset rectangle (under the status strip too) in device pixels.
    const FrameSize shown = rig.frames.shown.back();
    // This is the inset rectangle (400 - 2 × inset) × ratio, rounded up to whole device pixels.
    EXPECT_EQ(shown.width, static_cast<int>(std::ceil((400 - 2 * kEyelineInset) * ratio)));
    EXPECT_EQ(shown.height, static_cast<int>(std::ceil((200 - 2 * kEyelineInset) * ratio)));
  }
  rig.model->setEyelineEnabled(false);
  render(1);
  // With the eyeline off, an empty size is reported.
  EXPECT_EQ(rig.frames.shown.back(), FrameSize{});
  rig.model->setEyelineEnabled(true);
  render(1);
  EXPECT_GT(rig.frames.shown.back().width, 0);
  view->hide();
  // hide() alone, with no render, reports the empty size.
  EXPECT_EQ(rig.frames.shown.back(), FrameSize{}) << "hidden, it shows nothing";
}

TEST_F(PanelViewTest, TheTopFadeCoversTopFadeSizeOfTheHeight) {
  make(400, 200);
  rig.model->setScript("");
  rig.model->setOpacity(0);
  rig.model->setTopFadeOpacity(1);
  rig.model->setTopFadeSize(0.62);  // a 124-point fade
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    for (double y : {0.2, 31.0, 62.0, 100.0, 123.0}) {
      // Alpha falls linearly from 255 at the top to 0 at 124, measured at the device pixel's
      // centre. For example, y 31 at ratio 1 has its centre at 31.5, which gives 255 × (1 - 31.5 /
      // 124) ≈ 190.
      const double expected = 255 * (1 - pixelCentre(y, ratio) / 124);
      EXPECT_NEAR(probe(image, 200, y).alpha(), expected, 3) << "y " << y << " ratio " << ratio;
    }
    EXPECT_EQ(probe(image, 200, 125).alpha(), 0);
    EXPECT_EQ(probe(image, 200, 150).alpha(), 0);
  }
  // A zero size or a zero strength each leave no fade at all.
  for (auto [size, strength] : {std::pair{0.0, 1.0}, std::pair{0.62, 0.0}}) {
    rig.model->setTopFadeSize(size);
    rig.model->setTopFadeOpacity(strength);
    QImage none = render(1);
    EXPECT_EQ(probe(none, 200, 1).alpha(), 0) << size << " " << strength;
  }
}

TEST_F(PanelViewTest, TheTextFadesOutBelowBottomFadeStart) {
  make(400, 300);
  rig.model->setOpacity(0);
  rig.model->setTopFadeOpacity(0);
  rig.model->setFontSize(40);
  rig.model->setLineSpacing(0);
  rig.model->setScript(blockLines(12));
  for (double ratio : kRatios) {
    rig.model->setBottomFadeStart(1.0);
    const QImage plain = render(ratio);
    rig.model->setBottomFadeStart(0.4);  // opaque down to 120, clear at 300
    const QImage faded = render(ratio);
    int checked = 0;
    for (double y = 8; y < 262; y += 3) {
      const double yc = pixelCentre(y, ratio);
      // The fade starts at 0.4 × 300 = 120 and falls linearly to 0 at 300. At y 210 the mask is 90
      // / 180 = 0.5.
      const double mask = yc <= 120 ? 1.0 : (300 - yc) / 180;
      for (double x = 150; x < 250; x += 7) {
        const int a = probe(plain, x, y).alpha();
        // Only pixels that are nearly solid text in the plain render are compared, because the
        // ratio at glyph edges is too coarse.
        if (a < 200) continue;
        EXPECT_NEAR(probe(faded, x, y).alpha() / static_cast<double>(a), mask, 0.03) << x << "," << y << " at " << ratio;
        ++checked;
      }
    }
    EXPECT_GT(checked, 100) << "too few text pixels to compare";
  }
}

TEST_F(PanelViewTest, TheCountdownBarShrinksFromTheRight) {
  make(400, 200);
  rig.model->setStartDelaySeconds(2);
  rig.model->togglePlayPause();
  rig.main.advance(secs(0.5));  // 1.5 s of 2 left: 300 of 400 points
  ASSERT_TRUE(rig.model->isCountingDown()());
  // 1.5 s of 2 left is 0.75.
  EXPECT_DOUBLE_EQ(view->countdownFraction(rig.main.now()), 0.75);
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    // The bar runs from x 0 to 300 and is 5 points high; both probes lie just inside its left and
    // right ends.
    EXPECT_TRUE(near(probe(image, 0.5, 2), 255, 148, 0, 255)) << describe(probe(image, 0.5, 2));
    EXPECT_TRUE(near(probe(image, 299.6, 4.6), 255, 148, 0, 255)) << describe(probe(image, 299.6, 4.6));
    EXPECT_FALSE(near(probe(image, 300.4, 2), 255, 148, 0, 255, 60));
    EXPECT_FALSE(near(probe(image, 150, 5.2), 255, 148, 0, 255, 60)) << "5 points high";
  }
  // The remaining 1.5 s ends the countdown.
  rig.main.advance(secs(1.5));
  QImage after = render(1);
  EXPECT_FALSE(near(probe(after, 10, 2), 255, 148, 0, 255, 60)) << "no bar once playing";
}

TEST_F(PanelViewTest, TheProgressLineGrowsWithTheOffset) {
  make(400, 200);
  // 200 lines keep a 200-point offset well short of the text height, so it is not clamped.
  rig.model->setScript(blockLines(200, "line"));
  playFor(10);
  view->sync();
  const double offset = view->currentOffset(rig.main.now());
  // 10 s giving 200 points means 20 points a second.
  ASSERT_NEAR(offset, 200, 1e-6);
  // 400 - 56 leaves 344 points between the two 28-point insets.
  const double length = (400 - 56) * offset / view->textHeight();
  EXPECT_NEAR(view->statusBar().progressLength(), length, 1e-9);
  const double y = 200 - 36 + 4 + 1;  // the middle of the 2-point line
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    // 29.5 is just inside the left inset, and the later probes sit 1.7 points inside and 1.2
    // points past the line's end.
    EXPECT_TRUE(near(probe(image, 29.5, y), 51, 199, 89, 255)) << describe(probe(image, 29.5, y));
    EXPECT_TRUE(near(probe(image, 28 + length - 1.7, y), 51, 199, 89, 255))
        << describe(probe(image, 28 + length - 1.7, y)) << " length " << length;
    EXPECT_FALSE(near(probe(image, 28 + length + 1.2, y), 51, 199, 89, 255, 40));
    EXPECT_FALSE(near(probe(image, 26.5, y), 51, 199, 89, 255, 40)) << "28 points of inset";
  }
}

TEST_F(PanelViewTest, SlotDotsShowEmptyCurrentAndOtherSlots) {
  make(400, 200);
  // Slots matching the script "A" (both 0 and 4) show blue. The empty and whitespace-only slots
  // are drawn at 0.12, and the other script at 0.4.
  rig.model->setScriptSlots({"A", "", " \n", "B", "A"});
  rig.model->setScript("A");
  const int blue[] = {150, 214, 255};
  const double opacity[] = {-1, 0.12, 0.12, 0.4, -1};  // -1: blue
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    for (int i = 0; i < 5; ++i) {
      const QRectF dot = view->statusBar().slotDotRect(i);
      const QColor c = probe(image, dot.center().x(), dot.center().y());
      if (opacity[i] < 0) {
        EXPECT_TRUE(near(c, blue[0], blue[1], blue[2], 255)) << i << " " << describe(c);
        continue;
      }
      // White at the dot's opacity over the bar beside it.
      const int bar = probe(image, dot.right() + 2.5, dot.center().y()).red();
      // White over the bar at that opacity: for example, bar 66 at 0.4 gives 66 + 189 × 0.4 =
      // 141.6, rounded to 142.
      const int expected = static_cast<int>(std::lround(bar + (255 - bar) * opacity[i]));
      EXPECT_TRUE(near(c, expected, expected, expected, 255, 4)) << i << " " << describe(c) << " bar " << bar;
    }
  }
  // Midway between the button and the read-out.
  const PanelStatusBar& bar = view->statusBar();
  const double dotsMid = (bar.slotDotRect(0).left() + bar.slotDotRect(4).right()) / 2;
  // QRect::right() is left + width - 1, so adding 1 gives the edge right after the button.
  const double toggleRight = bar.toggleButton().geometry().right() + 1;
  EXPECT_NEAR(dotsMid, (toggleRight + bar.readoutRect().left()) / 2, 0.01);
  EXPECT_EQ(bar.toggleButton().geometry().left(), 58);
  // 400 - 26 = 374, the same 26-point margin as 456 - 26 = 430 in the status bar tests.
  EXPECT_NEAR(bar.readoutRect().right(), 400 - 26, 0.01);
}

TEST_F(PanelViewTest, AnEmptyScriptMeasuresOneLineAndTheFontFollowsItsName) {
  make(400, 200);
  rig.model->setFontSize(20);
  rig.model->setScript("");
  rig.settle();
  // An empty script still measures as one line, the same as "one".
  const double empty = view->textHeight();
  rig.model->setScript("one");
  rig.settle();
  EXPECT_DOUBLE_EQ(view->textHeight(), empty);
  // Between 26 and 46: the 6 extra points plus one line of a 20-pixel font.
  EXPECT_GT(empty, 6 + 20);
  EXPECT_LT(empty, 6 + 2 * 20);
  rig.model->setScript("one\ntwo");
  rig.settle();
  // With the 6 points removed, two lines are twice one line plus one line spacing.
  EXPECT_DOUBLE_EQ(view->textHeight() - 6, 2 * (empty - 6) + rig.model->lineSpacing()());

  // Capitalised "System" resolves to the platform's general system font family.
  rig.model->setFontName("System");
  rig.settle();
  EXPECT_EQ(view->script().font().font.families().value(0),
            QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  EXPECT_EQ(view->script().font().font.pixelSize(), 20);
  EXPECT_EQ(view->script().font().font.weight(), QFont::DemiBold);
  rig.model->setFontName("system");  // a font name like any other
  rig.settle();
  EXPECT_EQ(view->script().font().font.families().value(0), "system");
  EXPECT_FALSE(view->script().font().exact);
}

TEST_F(PanelViewTest, ThePanelWidthRewrapsTheTextAndKeepsTheCommittedOffset) {
  make(400, 200);
  // One 3000-character word after "a " and a few short words, so a wider panel wraps them into
  // fewer lines.
  rig.model->setScript(std::string(3000, 'x').replace(0, 0, "a ") + " words to wrap and wrap again");
  rig.settle();
  playFor(3);
  rig.model->togglePlayPause();  // pause: commits 60 points
  rig.settle();
  const double committed = view->engine().pixelOffset();
  // 3 s at 20 points a second.
  EXPECT_NEAR(committed, 60, 1e-6);
  const double before = view->textHeight();
  rig.model->setNotchPanelWidth(700);
  rig.settle();
  EXPECT_LT(view->textHeight(), before);
  // Exact equality: the committed offset in points is not rescaled when the text rewraps.
  EXPECT_EQ(view->engine().pixelOffset(), committed);
}

TEST_F(PanelViewTest, ScrollingMovesTheTextUpByTheOffset) {
  make(400, 200);
  rig.model->setOpacity(0);
  rig.model->setTopFadeOpacity(0);
  rig.model->setFontSize(30);
  // 4 points a second moves the text exactly 4 points in the 1 s played below.
  rig.model->setSpeed(4);
  rig.model->setScript("\u2588");
  auto firstRow = [](const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(image.width() / 2, y)) > 128) return y;
    return -1;
  };
  for (double ratio : kRatios) {
    rig.model->restart();
    rig.settle();
    const int top = firstRow(render(ratio));
    // The text starts at least 6 points down, in device pixels.
    ASSERT_GE(top, static_cast<int>(6 * ratio));
    playFor(1);  // 4 points
    // 4 points is 4 × ratio device pixels, with one pixel of tolerance.
    EXPECT_NEAR(firstRow(render(ratio)), top - 4 * ratio, 1) << ratio;
    rig.model->togglePlayPause();
  }
}

TEST_F(PanelViewTest, RedrawSchedulesRunOnlyWhileSomethingMoves) {
  make(400, 200);
  using T = ViewTimeline;
  auto running = [&] {
    return std::array<bool, 4>{view->isTimelineRunning(T::scrollText), view->isTimelineRunning(T::countdownBar),
                               view->isTimelineRunning(T::progressLine), view->isTimelineRunning(T::readout)};
  };
  EXPECT_EQ(running(), (std::array<bool, 4>{false, false, false, false})) << "idle";
  rig.model->togglePlayPause();
  rig.settle();
  // During the countdown only the scroll schedule runs.
  EXPECT_EQ(running(), (std::array<bool, 4>{true, false, false, false})) << "counting down";
  rig.main.advance(secs(2.5));
  EXPECT_EQ(running(), (std::array<bool, 4>{true, false, true, true})) << "playing";
  rig.model->togglePlayPause();
  rig.settle();
  EXPECT_EQ(running(), (std::array<bool, 4>{false, false, false, false})) << "paused";
  rig.main.advance(secs(1));
  // The fake clock must hold no timers at all once the view is paused.
  EXPECT_EQ(rig.main.pendingCount(), 0u) << "a timer is still armed while paused";
  // Scrubbing while paused starts the scroll, progress and read-out schedules again.
  rig.model->scrubForward();
  rig.settle();
  EXPECT_EQ(running(), (std::array<bool, 4>{true, false, true, true})) << "scrubbing";
}

TEST_F(PanelViewTest, AHiddenViewRunsNoScheduleAndResumesWhereTheScriptIs) {
  make(400, 200);
  using T = ViewTimeline;
  auto running = [&] {
    return std::array<bool, 4>{view->isTimelineRunning(T::scrollText), view->isTimelineRunning(T::countdownBar),
                               view->isTimelineRunning(T::progressLine), view->isTimelineRunning(T::readout)};
  };
  playFor(1);
  ASSERT_EQ(running(), (std::array<bool, 4>{true, false, true, true}));
  view->hide();
  rig.settle();
  EXPECT_EQ(running(), (std::array<bool, 4>{false, false, false, false})) << "hidden while playing";
  rig.main.advance(secs(1));
  EXPECT_EQ(rig.main.pendingCount(), 0u) << "a timer is still armed while hidden";
  view->show();
  rig.settle();
  EXPECT_EQ(running(), (std::array<bool, 4>{true, false, true, true})) << "shown again";
  // The offset is a function of time: the hidden second counts.
  EXPECT_NEAR(view->currentOffset(rig.main.now()), std::min(rig.model->speed()() * 2, view->textHeight()), 1e-6);
}

TEST_F(PanelViewTest, TheStatusBarSitsAlongTheBottomWithItsControls) {
  make(400, 200);
  const PanelStatusBar& bar = view->statusBar();
  // The strip is 36 high at the bottom: 200 - 36 = 164.
  EXPECT_EQ(bar.stripRect(), QRectF(0, 164, 400, 36));
  EXPECT_EQ(bar.handle(PanelResizeCorner::bottomLeft).geometry(), QRect(14, 164, 44, 36));
  // The handles are 44 wide: the left one at the 14-point inset, the right one at 400 - 14 - 44 =
  // 342.
  EXPECT_EQ(bar.handle(PanelResizeCorner::bottomRight).geometry(), QRect(342, 164, 44, 36));
  EXPECT_EQ(bar.toggleButton().geometry(), QRect(58, 164 + 8, 24, 24));
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    // The strip is opaque grey, darker at its top; the 4 points above it show the panel.
    const QColor top = probe(image, 200, 164.3), bottom = probe(image, 200, 199.7);
    EXPECT_EQ(top.alpha(), 255);
    EXPECT_NEAR(top.red(), 0.12 * 255, 3);
    EXPECT_NEAR(bottom.red(), 0.26 * 255, 3);
  }
}

}  // namespace
}  // namespace cw::test
