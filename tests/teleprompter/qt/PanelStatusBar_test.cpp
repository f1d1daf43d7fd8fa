/*
 * Tests PanelStatusBar, the status strip drawn over a host widget, using a fake shell rig and a
 * scroll engine whose text height is fixed at 1200 points. The fixture fills the script with 150
 * words at speed 20, then builds the bar with the panel insets and syncs it. play() toggles play,
 * advances the fake clock two seconds and settles, so scrolling starts from offset 0. Each test
 * then advances the clock, calls sync() as the host does after a model change, and checks the
 * read-out text, the progress length, the shrink scale and where the controls sit.
 */
#include "app/teleprompter/qt/PanelStatusBar.h"

#include <gtest/gtest.h>

#include "app/panels/qt/ControlPanelsToggleButton.h"
#include "app/panels/qt/PanelResizeHandle.h"
#include "app/teleprompter/ReadingSpeed.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

// A host with an engine of a known text height, as the views have.
class StatusBarTest : public ::testing::Test {
 protected:
  ShellRig rig;
  QWidget host;
  // The text height is fixed, so every time-left and progress value below is a share of 1200
  // points and not of any laid-out text.
  ScrollEngine engine{rig.main.now(), 1200};
  // Declared after the model and engine it reads, so it is built after them and destroyed before
  // them.
  ScrollChangeHandlers handlers{*rig.model, engine, rig.main};
  // Held by pointer so make() can rebuild the bar with other insets partway through a test.
  std::unique_ptr<PanelStatusBar> bar;

  void SetUp() override {
    host.resize(456, 40);
    host.show();  // a hidden host samples nothing on its own
    std::string words;
    // 150 words over 1200 points at 20 points a second gives 60 s, so the read-out starts at -1:00
    // and 150 WPM.
    for (int i = 0; i < 150; ++i) words += "word ";
    rig.model->setScript(words);
    rig.model->setSpeed(20);
    make(kPanelStatusBarInsets);
  }
  void make(StatusBarInsets insets) {
    bar = std::make_unique<PanelStatusBar>(host, *rig.model, engine, rig.main, rig.main, insets);
    // The strip is 456 wide and starts 4 points down; the 28-point insets on each side leave 400
    // points for the progress line.
    bar->setStripRect(QRectF(0, 4, 456, 36));
    bar->sync();
  }
  void play() {
    rig.model->togglePlayPause();
    rig.main.advance(secs(2));
    rig.settle();
    bar->sync();
  }
};

TEST_F(StatusBarTest, TheReadoutShowsTimeLeftAndReadingSpeed) {
  // 1200 / 20 = 60 s left, shown as -1:00.
  EXPECT_EQ(bar->readoutText(), "-1:00 / 150 WPM");
  play();
  // 600 points left at 20 a second is 30 s.
  rig.main.advance(secs(30));  // 600 of 1200 points
  bar->sync();
  EXPECT_EQ(bar->readoutText(), "-0:30 / 150 WPM");
}

TEST_F(StatusBarTest, ReadoutAndProgressAreSampledOnTheirOwnSchedules) {
  play();
  const std::string atStart = bar->readoutText();
  const double lengthAtStart = bar->progressLength();
  // 0.09 s stays short of the progress line's 0.1 s period; the next 0.02 s crosses it.
  rig.main.advance(secs(0.09));
  EXPECT_EQ(bar->progressLength(), lengthAtStart) << "before the first 0.1 s";
  rig.main.advance(secs(0.02));
  EXPECT_GT(bar->progressLength(), lengthAtStart);
  EXPECT_EQ(bar->readoutText(), atStart) << "before the first 0.25 s";
  rig.main.advance(secs(1.0));  // 22 points more: the time part moves by a second
  EXPECT_NE(bar->readoutText(), atStart);
  // Paused: nothing is sampled any more.
  rig.model->togglePlayPause();
  rig.settle();
  bar->sync();  // what the host does after each model change
  const std::string paused = bar->readoutText();
  rig.main.advance(secs(5));
  EXPECT_EQ(bar->readoutText(), paused);
  // Pausing stops both sampling schedules, not just their output.
  EXPECT_FALSE(bar->isRunning(ViewTimeline::progressLine));
  EXPECT_FALSE(bar->isRunning(ViewTimeline::readout));
}

TEST_F(StatusBarTest, ProgressIsTheShareOfTheTextBetweenTheInsets) {
  play();
  // 400 usable points × 300 / 1200 = 100.
  rig.main.advance(secs(15));  // 300 of 1200 on a 456-point strip: 100 points
  bar->sync();
  EXPECT_NEAR(bar->progressLength(), 100, 1e-9);
  // x 28 is the left inset, y 8 is 4 below the strip top, and the line is 2 points high.
  EXPECT_EQ(bar->progressRect(), QRectF(28, 8, 100, 2));
  // 50 - 56 of insets would be negative, so the length is clamped to 0.
  bar->setStripRect(QRectF(0, 4, 50, 36));  // narrower than both insets
  bar->sync();
  EXPECT_EQ(bar->progressLength(), 0);
}

TEST_F(StatusBarTest, SpeedsTooSmallForAWholeTimeShowAFixedText) {
  const std::pair<double, std::string> cases[] = {
      {1e-300, std::string(kUnknownTimeLeft)}, {0, "-0:00"}, {-5, "-0:00"}, {1e12, "-0:00 / " + std::to_string(*wordsPerMinute(rig.model->script()(), 1200, 1e12)) + " WPM"}};
  for (const auto& [speed, text] : cases) {
    rig.model->setSpeed(speed);
    bar->sync();
    EXPECT_EQ(bar->readoutText(), text) << speed;
  }
}

TEST_F(StatusBarTest, TheReadoutShrinksToThreeQuartersAtMostWhenRoomIsShort) {
  const double natural = bar->readoutRect().width();
  ASSERT_EQ(bar->readoutScale(), 1) << "a 456-point strip has room";
  ASSERT_GT(natural, 0);
  // Narrow the strip until the read-out no longer fits at full size, then far beyond.
  double lastScale = 1;
  bool shrankPartly = false;
  // The strip narrows in 4-point steps from 456 down to 100, well past the point where the scale
  // stops at 0.75.
  for (double w = 456; w >= 100; w -= 4) {
    bar->setStripRect(QRectF(0, 4, w, 36));
    bar->sync();
    const double scale = bar->readoutScale();
    EXPECT_GE(scale, 0.75) << w;
    // The scale never grows as the strip narrows.
    EXPECT_LE(scale, lastScale) << w;
    if (scale < 1 && scale > 0.75) {
      shrankPartly = true;
      // Only partial shrinks are checked: the width scales with the text, so nothing is cut off.
      EXPECT_NEAR(bar->readoutRect().width(), natural * scale, 0.01) << "the whole text at the smaller size, " << w;
    }
    lastScale = scale;
  }
  EXPECT_TRUE(shrankPartly);
  EXPECT_EQ(lastScale, 0.75) << "never below three quarters";
  EXPECT_EQ(bar->readoutText(), "-1:00 / 150 WPM") << "one line, the text unchanged";
}

TEST_F(StatusBarTest, InsetsPlaceTheControlsForEitherView) {
  struct Case {
    StatusBarInsets insets;
    int left, right, toggle;
    double readoutRight;
  };
  // The right handle sits at 456 - inset - 44 (398 for 14, 392 for 20), and the toggle sits 44 to
  // the right of the left handle (58, 64).
  const Case cases[] = {{kPanelStatusBarInsets, 14, 398, 58, 430}, {kNotchStatusBarInsets, 20, 392, 64, 420}};
  for (const Case& c : cases) {
    make(c.insets);
    EXPECT_EQ(bar->handle(PanelResizeCorner::bottomLeft).x(), c.left);
    EXPECT_EQ(bar->handle(PanelResizeCorner::bottomRight).x(), c.right);
    EXPECT_EQ(bar->handle(PanelResizeCorner::bottomLeft).y(), 4);
    // The toggle is 24 square and 8 points below the strip top at 4.
    EXPECT_EQ(bar->toggleButton().geometry(), QRect(c.toggle, 12, 24, 24));
    EXPECT_NEAR(bar->readoutRect().right(), c.readoutRight, 0.01);
    EXPECT_EQ(bar->readoutRect().height(), 24);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bar->slotDotRect(i).size(), QSizeF(5, 5));
    // The dots are 5 wide with lefts 10 apart, which leaves 5-point gaps.
    EXPECT_EQ(bar->slotDotRect(1).left() - bar->slotDotRect(0).left(), 10);
    EXPECT_EQ(bar->slotDotRect(0).center().y(), 24);
  }
}

}  // namespace
}  // namespace cw::test
