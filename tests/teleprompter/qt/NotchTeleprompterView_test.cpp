/*
 * Builds a NotchTeleprompterView in a ShellRig with a fake display and virtual clock, then checks
 * its layout, its pixels at each ratio in kRatios and which schedules run. make() follows the
 * order in which a panel brings the view up: the model gets the panel size first, then the view is
 * resized, shown and synced, and the rig settles pending work. render() settles again before
 * drawing, so model changes made after make() appear in the image.
 */
#include "app/teleprompter/qt/NotchTeleprompterView.h"

#include <gtest/gtest.h>

#include "app/panels/qt/ControlPanelsToggleButton.h"
#include "app/panels/qt/PanelResizeHandle.h"
#include "app/teleprompter/qt/PanelStatusBar.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {


class NotchViewTest : public ::testing::Test {
 protected:
  // A laptop display with a housing 32 points high.
  ShellRig rig{FakeScreenProvider::withHousing(1512, 982, 312, 32, 7)};
  std::unique_ptr<NotchTeleprompterView> view;

  void make(int w, int h) {
    rig.model->setNotchPanelWidth(w);
    rig.model->setNotchPanelHeight(h);
    view = std::make_unique<NotchTeleprompterView>(rig.services(), NotchShape{19, 24});
    view->resize(w, h);
    view->show();  // as its panel shows it
    view->sync();  // as the resize event of a shown panel would
    rig.settle();
  }
  QImage render(double ratio) {
    rig.settle();
    return renderWidget(*view, ratio);
  }
};

// The rows match the notchRows result. In the control bar from y 114, 44-point resize handles sit
// 20 points in from each side (600 − 20 − 44 = 536), the toggle button starts at 64 just right of
// the left handle, and the readout ends 36 points short of the right edge.
TEST_F(NotchViewTest, RowsHangBelowTheHousing) {
  make(600, 150);
  const NotchRows rows = view->rows();
  EXPECT_EQ(rows.housingBand, (Rect{0, 0, 600, 32}));
  EXPECT_EQ(rows.countdownStrip, (Rect{0, 32, 600, 3}));
  EXPECT_EQ(rows.scriptArea, (Rect{0, 35, 600, 75}));  // 150 - 32 - 43
  EXPECT_EQ(view->statusBar().stripRect(), QRectF(0, 114, 600, 36));
  EXPECT_EQ(view->statusBar().handle(PanelResizeCorner::bottomLeft).geometry(), QRect(20, 114, 44, 36));
  EXPECT_EQ(view->statusBar().handle(PanelResizeCorner::bottomRight).geometry(), QRect(536, 114, 44, 36));
  EXPECT_EQ(view->statusBar().toggleButton().geometry().left(), 64);
  EXPECT_NEAR(view->statusBar().readoutRect().right(), 600 - 36, 0.01);
}

// With an empty script only the outline is drawn, so alpha alone separates clear corners (0) from
// the body (over 200) at every ratio.
TEST_F(NotchViewTest, TheOutlineCutsTheCornersToClear) {
  make(600, 150);
  rig.model->setScript("");
  struct Case {
    double x, y;
    bool clear;
  };
  const Case cases[] = {
      {5, 60, true},     {595, 60, true},  // beside the body, below the flares
      {3, 140, true},    {22, 148, true},  // the bottom-left corner cuts the control bar
      {578, 148, true},  {10, 10, true},   // inside the flare's curve
      {30, 60, false},   {300, 60, false}, {300, 130, false}, {10, 0.4, false},  // the body and the full top edge
  };
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    for (const Case& c : cases) {
      const int alpha = probe(image, c.x, c.y).alpha();
      if (c.clear)
        EXPECT_EQ(alpha, 0) << c.x << "," << c.y << " at " << ratio;
      else
        EXPECT_GT(alpha, 200) << c.x << "," << c.y << " at " << ratio;
    }
  }
}

TEST_F(NotchViewTest, TheCountdownStripShowsTheShareLeftFromTheLeft) {
  make(600, 150);
  rig.model->setStartDelaySeconds(2);
  rig.model->togglePlayPause();
  rig.main.advance(secs(0.5));  // 75 % left: 450 points
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    // Orange fills the strip from y 32 to 35 up to x 450, which is 0.75 of 600; probes just inside
    // and outside each edge pin its extent, and x 10 lies in a corner the outline cuts away.
    EXPECT_TRUE(near(probe(image, 25, 33.5), 255, 148, 0, 255)) << describe(probe(image, 25, 33.5));
    EXPECT_TRUE(near(probe(image, 449.5, 34.6), 255, 148, 0, 255)) << describe(probe(image, 449.5, 34.6));
    EXPECT_FALSE(near(probe(image, 450.5, 33.5), 255, 148, 0, 255, 60));
    EXPECT_FALSE(near(probe(image, 200, 31.5), 255, 148, 0, 255, 60)) << "above the strip";
    EXPECT_FALSE(near(probe(image, 200, 35.5), 255, 148, 0, 255, 60)) << "3 points high";
    EXPECT_EQ(probe(image, 10, 33.5).alpha(), 0) << "cut by the outline";
  }
  // After the remaining 1.5 s the countdown is over and the strip is drawn empty.
  rig.main.advance(secs(1.5));
  QImage playing = render(1);
  EXPECT_FALSE(near(probe(playing, 200, 33.5), 255, 148, 0, 255, 60)) << "empty outside a countdown";
}

TEST_F(NotchViewTest, TheProgressLineAndDotsAreThoseOfTheStatusBar) {
  // At 400 × 200 the control bar starts at 200 − 36 = 164.
  make(400, 200);
  std::string script;
  for (int i = 0; i < 300; ++i) script += "line\n";
  rig.model->setScriptSlots({"", script, "", "", "other"});
  rig.model->setScript(script);
  rig.model->togglePlayPause();
  rig.main.advance(secs(2 + 30));  // 600 points at 20
  // sync runs before textHeight() and currentOffset() are read for the expected length.
  view->sync();
  // Same formula as progressBarLength: the fraction read times the width less 56 points of insets,
  // starting at x 28.
  const double length = (400 - 56) * view->currentOffset(rig.main.now()) / view->textHeight();
  ASSERT_GT(length, 5);
  const double y = 164 + 4 + 1;
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    EXPECT_TRUE(near(probe(image, 28 + length - 1.7, y), 51, 199, 89, 255)) << describe(probe(image, 28 + length - 1.7, y));
    EXPECT_FALSE(near(probe(image, 28 + length + 1.2, y), 51, 199, 89, 255, 40));
    const QRectF current = view->statusBar().slotDotRect(1);
    // Slot 1 holds the current script, so its dot is kSlotCurrentBlue: 0.59, 0.84 and 1.0 of 255
    // give about 150, 214 and 255.
    EXPECT_TRUE(near(probe(image, current.center().x(), current.center().y()), 150, 214, 255, 255));
  }
}

TEST_F(NotchViewTest, TheEyelineFillsTheViewLessFourteenPointsBehindTheText) {
  make(600, 150);
  rig.model->setScript("");
  rig.model->setOpacity(0.3);
  rig.model->setEyelineEnabled(true);
  rig.model->setTopFadeOpacity(0);
  rig.model->setEyelineCameraOpacity(1);
  // With the eyeline on, the 0.3 opacity is overridden; the top fade is off and the camera fully
  // opaque, so the frame's red and blue show unmixed at x 150 and 450, and the opaque background
  // shows black above the 14-point inset.
  rig.frames.set(twoToneFrame(160, 40, Qt::red, Qt::blue));
  for (double ratio : kRatios) {
    QImage image = render(ratio);
    EXPECT_TRUE(near(probe(image, 150, 60), 255, 0, 0, 255)) << describe(probe(image, 150, 60));
    EXPECT_TRUE(near(probe(image, 450, 60), 0, 0, 255, 255)) << describe(probe(image, 450, 60));
    EXPECT_TRUE(near(probe(image, 300, 5), 0, 0, 0, 255)) << "the background is opaque above the inset";
  }
}

TEST_F(NotchViewTest, AFaintLineEdgesTheOutline) {
  make(600, 150);
  QImage image = render(2);
  // At ratio 2, y 149.8 falls on the last device row, where the edge line lies: its red channel
  // should be the inside colour blended about 12 % toward white, within 6.
  const QColor edge = probe(image, 300, 149.8), inside = probe(image, 300, 148);
  EXPECT_GT(edge.red(), inside.red() + 10) << describe(edge) << " " << describe(inside);
  EXPECT_NEAR(edge.red(), inside.red() + (255 - inside.red()) * 0.12, 6);
}

// Each transition is followed by settle() so that schedules can start or stop. Once neither
// playing nor scrubbing holds, every schedule stops and the virtual main loop has no timer left
// pending.
TEST_F(NotchViewTest, SchedulesRunOnlyWhileTheirPartCanChange) {
  make(600, 150);
  using T = ViewTimeline;
  auto running = [&] {
    return std::array<bool, 4>{view->isTimelineRunning(T::scrollText), view->isTimelineRunning(T::countdownBar),
                               view->isTimelineRunning(T::progressLine), view->isTimelineRunning(T::readout)};
  };
  EXPECT_EQ(running(), (std::array<bool, 4>{false, false, false, false}));
  rig.model->togglePlayPause();
  rig.settle();
  EXPECT_EQ(running(), (std::array<bool, 4>{true, true, false, false})) << "counting down";
  // 2.1 s outlasts the 2 s countdown, so playback has begun.
  rig.main.advance(secs(2.1));
  EXPECT_EQ(running(), (std::array<bool, 4>{true, false, true, true})) << "playing";
  rig.model->scrubReverse();
  rig.settle();
  EXPECT_EQ(running(), (std::array<bool, 4>{true, false, true, true})) << "scrubbing";
  rig.model->scrubReverse();  // the same scrub again ends it where the script stands
  rig.settle();
  rig.main.advance(secs(1));
  ASSERT_FALSE(rig.model->isPlaying()() || rig.model->isScrubbing()());
  EXPECT_EQ(running(), (std::array<bool, 4>{false, false, false, false})) << "paused";
  EXPECT_EQ(rig.main.pendingCount(), 0u);
}

TEST_F(NotchViewTest, AHiddenViewRunsNoSchedule) {
  make(600, 150);
  using T = ViewTimeline;
  auto running = [&] {
    return std::array<bool, 4>{view->isTimelineRunning(T::scrollText), view->isTimelineRunning(T::countdownBar),
                               view->isTimelineRunning(T::progressLine), view->isTimelineRunning(T::readout)};
  };
  // Hiding stops every schedule even mid-countdown; the model still moves on to playing by itself,
  // and showing the view again starts the schedules that state calls for.
  rig.model->togglePlayPause();
  rig.settle();
  view->hide();
  rig.settle();
  EXPECT_EQ(running(), (std::array<bool, 4>{false, false, false, false})) << "hidden while counting down";
  rig.main.advance(secs(3));
  EXPECT_EQ(rig.main.pendingCount(), 0u) << "a timer is still armed while hidden";
  ASSERT_TRUE(rig.model->isPlaying()());
  view->show();
  rig.settle();
  EXPECT_EQ(running(), (std::array<bool, 4>{true, false, true, true})) << "shown again while playing";
}

TEST_F(NotchViewTest, APanelLowerThanTheHousingPlus43LeavesTheScriptNoRoom) {
  make(600, 80);
  // The view is built at 80 points and then resized to 60, so the rows come from a resize of a
  // shown view. 60 − 32 − 43 is below 0, so the script area has no height, and the render must
  // still succeed at full width.
  view->resize(600, 60);
  rig.settle();
  EXPECT_EQ(view->rows().scriptArea.height, 0);
  QImage image = render(1);  // draws without text, and without failing
  EXPECT_EQ(image.width(), 600);
}

}  // namespace
}  // namespace cw::test
