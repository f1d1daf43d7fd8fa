/*
 * Checks ControlsPanelView, the bar with five buttons and two separators that drives the
 * teleprompter model. After each model change settles, the buttons' looks must equal the row that
 * controlsPanelButtonRow derives from ControlsPanelState::of(model). Clicks map to settings,
 * reset, scrub back, play or voice, and scrub forward. Rendering at scale 1 and 2 checks the clip
 * to the flared outline, the separators, and the orange square behind the voice button.
 */
#include "app/panels/qt/ControlsPanelView.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include "app/widgets/qt/CtrlButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {


class ControlsPanelTest : public ::testing::Test {
 protected:
  ShellRig rig;
  NotificationCenter center;
  std::unique_ptr<ControlsPanelView> view;
  void SetUp() override {
    // sync is called by hand after the resize, because the view is never shown and gets no resize
    // event.
    view = std::make_unique<ControlsPanelView>(*rig.model, FlaredPanelShape{12}, rig.main, center);
    view->resize(248, 36);
    view->sync();  // as the resize event of a shown panel would
  }
  // The view's looks are read only after the main queue settles, since the model's changes reach
  // the view through that queue.
  std::vector<CtrlButtonLook> shown() {
    rig.settle();
    std::vector<CtrlButtonLook> v;
    for (int i = 0; i < ControlsPanelView::kButtonCount; ++i) v.push_back(view->button(i).button());
    return v;
  }
  std::vector<CtrlButtonLook> expected() {
    std::vector<CtrlButtonLook> v;
    // Separators have no button and are skipped, so the expected list lines up with the five
    // buttons by index.
    for (const auto& item : controlsPanelButtonRow(ControlsPanelState::of(*rig.model)))
      if (item.button) v.push_back(*item.button);
    return v;
  }
};

// Each step builds on the previous model state. Only the centre button, at index 3, changes its
// icon, and its tooltip must equal the look's help text.
TEST_F(ControlsPanelTest, TheButtonsFollowThePlaybackAndTheScrollMode) {
  struct Step {
    const char* name;
    std::function<void(TeleprompterModel&)> act;
    const char* centre;
  };
  const Step steps[] = {
      {"idle", [](TeleprompterModel&) {}, "play.fill"},
      {"counting down", [](TeleprompterModel& m) { m.togglePlayPause(); }, "pause.fill"},
      {"scrubbing back", [](TeleprompterModel& m) { m.scrubReverse(); }, "play.fill"},
      {"scrubbing on", [](TeleprompterModel& m) { m.scrubForward(); }, "play.fill"},
      {"voice, not listening", [](TeleprompterModel& m) { m.setScrollMode(ScrollMode::voiceActivated); }, "mic.slash.fill"},
      {"voice, listening", [](TeleprompterModel& m) { m.setVadIsListening(true); }, "mic.fill"},
      {"speech tracked", [](TeleprompterModel& m) { m.setScrollMode(ScrollMode::speechTracked); }, "mic.fill"},
  };
  for (const Step& s : steps) {
    s.act(*rig.model);
    const auto buttons = shown();
    EXPECT_EQ(buttons, expected()) << s.name;
    EXPECT_EQ(buttons[3].icon, s.centre) << s.name;
    EXPECT_EQ(view->button(3).toolTip().toStdString(), buttons[3].help) << s.name;
  }
}

// The row is 5 × 24 + 2 × 1 + 6 × 6 = 158 wide, starting at (248 - 158) / 2 = 45 and at y (36 -
// 24) / 2 = 6. The separators come after the first and second buttons, so the later buttons are 30
// apart.
TEST_F(ControlsPanelTest, TheRowIsCentredWithSixPointsBetweenItems) {
  // 5 buttons of 24 and 2 separators of 1, 6 points apart: 158 points, from 45.
  const int lefts[] = {45, 45 + 24 + 6 + 1 + 6, 45 + 2 * (24 + 6) + 2 * (1 + 6), 45 + 3 * 30 + 14, 45 + 4 * 30 + 14};
  for (int i = 0; i < ControlsPanelView::kButtonCount; ++i) {
    EXPECT_EQ(view->button(i).geometry(), QRect(lefts[i], 6, 24, 24)) << i;
  }
}

// Button 0 posts the settings notification with no object, and button 1 increments the scroll
// reset token. The scrub buttons set a negative or positive direction. Settling between the two
// scrubs lets the first scrub's state reach the view before button 4 is clicked.
TEST_F(ControlsPanelTest, ClicksDriveTheModel) {
  std::vector<std::string> posted;
  auto token = center.addObserver("showCueWrightSettings", [&](const Notification& n) {
    posted.push_back(n.name);
    EXPECT_FALSE(n.object.has_value());
  });
  click(view->button(0));
  EXPECT_EQ(posted.size(), 1u);

  const auto resets = rig.model->scrollResetToken()();
  click(view->button(1));
  EXPECT_EQ(rig.model->scrollResetToken()(), resets + 1);
  click(view->button(3));
  EXPECT_TRUE(rig.model->isCountingDown()());
  click(view->button(2));
  EXPECT_TRUE(rig.model->isScrubbing()());
  EXPECT_LT(rig.model->direction()(), 0);
  rig.settle();
  click(view->button(4));
  EXPECT_GT(rig.model->direction()(), 0);
}

// In voice mode the centre button neither plays nor counts down. It only calls
// onToggleVADListening when that callback is installed.
TEST_F(ControlsPanelTest, TheVoiceButtonCallsTheListeningCallbackOnlyWhenInstalled) {
  rig.model->setScrollMode(ScrollMode::voiceActivated);
  rig.settle();
  click(view->button(3));  // no callback yet: nothing happens
  EXPECT_FALSE(rig.model->isPlaying()() || rig.model->isCountingDown()());
  int calls = 0;
  rig.model->onToggleVADListening = [&] { ++calls; };
  click(view->button(3));
  EXPECT_EQ(calls, 1);
}

// Pixels beside the body and in the rounded corner stay transparent, while the middle is opaque.
// Column 75.5 is the separator, which must be white blended at 0.15 over the bar colour taken 3
// points to its left.
TEST_F(ControlsPanelTest, TheBarIsClippedToItsFlaredOutline) {
  for (double ratio : {1.0, 2.0}) {
    rig.settle();
    QImage image = renderWidget(*view, ratio);
    EXPECT_EQ(probe(image, 4, 30).alpha(), 0);
    EXPECT_EQ(probe(image, 244, 30).alpha(), 0);
    EXPECT_EQ(probe(image, 16, 34.5).alpha(), 0) << "the bottom-left corner is rounded";
    EXPECT_EQ(probe(image, 124, 18).alpha(), 255);
    EXPECT_GT(probe(image, 7, 0.3).alpha(), 200) << "the top edge spans the whole width";
    // Separators: white at 0.15 over the bar.
    const QColor sep = probe(image, 45 + 24 + 6 + 0.5, 18), bar = probe(image, 45 + 24 + 3, 18);
    EXPECT_NEAR(sep.red(), bar.red() + (255 - bar.red()) * 0.15, 3) << describe(sep) << " " << describe(bar);
  }
}

// The expected colour is orange (255, 148, 0) blended over the bar at 0.12 until listening starts,
// and at 0.28 after that. Each channel is bar + (target - bar) × opacity, and for blue the target
// is 0.
TEST_F(ControlsPanelTest, TheVoiceButtonSquareIsFaintOrangeUntilListening) {
  rig.model->setScrollMode(ScrollMode::voiceActivated);
  auto squareAt = [&](double ratio) {
    rig.settle();
    QImage image = renderWidget(*view, ratio);
    const QRect b = view->button(3).geometry();
    // A corner of the square, away from the symbol and its rounding.
    return std::pair{probe(image, b.left() + 3, b.top() + 12), probe(image, b.left() - 2, b.top() + 12)};
  };
  for (double opacity : {0.12, 0.28}) {
    if (opacity > 0.2) rig.model->setVadIsListening(true);
    for (double ratio : {1.0, 2.0}) {
      auto [square, bar] = squareAt(ratio);
      EXPECT_NEAR(square.red(), bar.red() + (255 - bar.red()) * opacity, 3) << opacity;
      EXPECT_NEAR(square.green(), bar.green() + (148 - bar.green()) * opacity, 3) << opacity;
      EXPECT_NEAR(square.blue(), bar.blue() * (1 - opacity), 3) << opacity;
    }
  }
}

}  // namespace
}  // namespace cw::test
