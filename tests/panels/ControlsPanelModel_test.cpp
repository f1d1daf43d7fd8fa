/*
 * Tests the controls panel view model. The button row always has seven items, with separators at 1
 * and 3, and its centre button depends on the scroll mode and playback state. Further tests cover
 * the symbol and background colour rules and each action that performControlsPanelAction sends
 * into a TeleprompterModel from ModelRig or a NotificationCenter. ControlsPanelState::of takes a
 * snapshot of the model.
 */
#include "app/panels/ControlsPanelModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/widgets/ViewStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

// One table row: a state, the centre button it should produce, and whether each scrub button
// should light up.
struct RowCase {
  std::string name;
  ControlsPanelState state;
  std::string centreIcon;
  std::string centreHelp;
  bool centreActive;
  bool centreOrange;
  ControlsPanelAction centreAction;
  bool reverseLit;
  bool forwardLit;
};

// The arguments follow ControlsPanelState's field order; the helper keeps the table rows short.
ControlsPanelState state(ScrollMode mode, bool playing, bool counting, bool scrubbing, double direction,
                         bool listening) {
  return {mode, playing, counting, scrubbing, direction, listening};
}

TEST(ControlsPanelModel, RowForEveryModeAndPlaybackState) {
  using enum ScrollMode;
  const std::string start = "Start voice scroll (Space) \u2014 experimental feature";
  const std::string stop = "Stop voice scroll (Space) \u2014 experimental feature";
  const auto play = ControlsPanelAction::togglePlay;
  const auto voice = ControlsPanelAction::toggleVoiceListening;
  // In manual mode the centre is Play, or Pause while playing or counting down, and is never lit
  // or orange. Voice and speech modes show an orange mic that is lit and reads "Stop" only while
  // listening, whatever the playback state. While scrubbing, direction -1 lights reverse and 1
  // lights forward in any mode.
  const std::vector<RowCase> cases{
      {"manual, idle", state(manual, false, false, false, 1, false), "play.fill", "Play (Space)", false, false, play, false, false},
      {"manual, playing", state(manual, true, false, false, 1, false), "pause.fill", "Pause (Space)", false, false, play, false, false},
      {"manual, counting down", state(manual, false, true, false, 1, false), "pause.fill", "Pause (Space)", false, false, play, false, false},
      {"manual, scrubbing backward", state(manual, false, false, true, -1, false), "play.fill", "Play (Space)", false, false, play, true, false},
      {"manual, scrubbing forward", state(manual, false, false, true, 1, false), "play.fill", "Play (Space)", false, false, play, false, true},
      {"manual, listening flag ignored", state(manual, false, false, false, 1, true), "play.fill", "Play (Space)", false, false, play, false, false},
      {"voice, not listening", state(voiceActivated, false, false, false, 1, false), "mic.slash.fill", start, false, true, voice, false, false},
      {"voice, listening", state(voiceActivated, false, false, false, 1, true), "mic.fill", stop, true, true, voice, false, false},
      {"voice, listening and playing", state(voiceActivated, true, false, false, 1, true), "mic.fill", stop, true, true, voice, false, false},
      {"voice, scrubbing backward", state(voiceActivated, false, false, true, -1, false), "mic.slash.fill", start, false, true, voice, true, false},
      {"speech, not listening", state(speechTracked, false, false, false, 1, false), "mic.slash.fill", start, false, true, voice, false, false},
      {"speech, listening, counting down", state(speechTracked, false, true, false, 1, true), "mic.fill", stop, true, true, voice, false, false},
      {"speech, scrubbing forward", state(speechTracked, false, false, true, 1, true), "mic.fill", stop, true, true, voice, false, true},
  };
  for (const auto& c : cases) {
    auto row = controlsPanelButtonRow(c.state);
    ASSERT_EQ(row.size(), 7u) << c.name;
    // Index 5 is the centre button, between the reverse button at 4 and the forward button at 6.
    const CtrlButtonModel& centre = *row[5].button;
    EXPECT_EQ(centre.icon, c.centreIcon) << c.name;
    EXPECT_EQ(centre.help, c.centreHelp) << c.name;
    EXPECT_EQ(centre.isActive, c.centreActive) << c.name;
    EXPECT_EQ(centre.experimentalOrangeMic, c.centreOrange) << c.name;
    EXPECT_EQ(centre.action, c.centreAction) << c.name;
    // The centre of the row must equal what controlsPanelCentreButton builds alone.
    EXPECT_EQ(centre, controlsPanelCentreButton(c.state)) << c.name;
    EXPECT_EQ(row[4].button->isActive, c.reverseLit) << c.name;
    EXPECT_EQ(row[6].button->isActive, c.forwardLit) << c.name;
    // The fixed buttons never light up and only the centre one may be orange.
    EXPECT_FALSE(row[0].button->isActive) << c.name;
    EXPECT_FALSE(row[2].button->isActive) << c.name;
    // Only button indexes are checked; 1 and 3 are separators, so their button would not be
    // dereferenced.
    for (std::size_t i : {0u, 2u, 4u, 6u}) EXPECT_FALSE(row[i].button->experimentalOrangeMic) << c.name;
  }
}

TEST(ControlsPanelModel, FixedItemsOfTheRow) {
  // A default state is enough, since these items do not depend on it.
  auto row = controlsPanelButtonRow({});
  EXPECT_TRUE(row[1].isSeparator());
  EXPECT_TRUE(row[3].isSeparator());
  const std::vector<std::tuple<std::size_t, std::string, std::string, ControlsPanelAction>> fixed{
      {0, "gearshape", "Settings", ControlsPanelAction::openSettings},
      {2, "arrow.counterclockwise", "Restart (R)", ControlsPanelAction::restart},
      {4, "backward.fill", "Scrub reverse (\u2190)", ControlsPanelAction::scrubReverse},
      {6, "forward.fill", "Scrub forward (\u2192)", ControlsPanelAction::scrubForward},
  };
  for (const auto& [i, icon, help, action] : fixed) {
    ASSERT_FALSE(row[i].isSeparator()) << icon;
    EXPECT_EQ(row[i].button->icon, icon);
    EXPECT_EQ(row[i].button->help, help);
    EXPECT_EQ(row[i].button->action, action);
  }
}

struct ColourCase {
  bool orange;
  bool active;
  bool hovering;
  RGBAColor symbol;
  RGBAColor background;
};

// Orange buttons always draw an orange symbol, on an orange square at 0.12 when idle and 0.28 when
// active or hovered. Plain buttons draw white at 0.6 on a clear square when idle, and full white
// on a 0.15 white square when active or hovered.
TEST(CtrlButtonModel, SymbolAndSquareColours) {
  const RGBAColor white{1, 1, 1, 1};
  const RGBAColor orange = kAccentOrange;
  const std::vector<ColourCase> cases{
      {false, false, false, {1, 1, 1, 0.6}, {0, 0, 0, 0}},
      {false, false, true, white, {1, 1, 1, 0.15}},
      {false, true, false, white, {1, 1, 1, 0.15}},
      {false, true, true, white, {1, 1, 1, 0.15}},
      {true, false, false, orange, withOpacity(orange, 0.12)},
      {true, false, true, orange, withOpacity(orange, 0.28)},
      {true, true, false, orange, withOpacity(orange, 0.28)},
      {true, true, true, orange, withOpacity(orange, 0.28)},
  };
  for (const auto& c : cases) {
    // The fields are given in order, so active and orange fill the third and fourth places; icon,
    // help and action do not affect the colours.
    CtrlButtonModel b{"x", "", c.active, c.orange, ControlsPanelAction::restart};
    SCOPED_TRACE(::testing::Message() << "orange " << c.orange << " active " << c.active << " hover " << c.hovering);
    EXPECT_EQ(ctrlButtonSymbolColor(b, c.hovering), c.symbol);
    EXPECT_EQ(ctrlButtonBackgroundColor(b, c.hovering), c.background);
  }
}

TEST(ControlsPanelModel, ActionsReachTheModel) {
  ModelRig rig;
  NotificationCenter center;
  TeleprompterModel& m = *rig.model;
  // A zero start delay makes togglePlay start playing at once rather than count down first.
  m.setStartDelaySeconds(0);

  int settings = 0;
  bool hadObject = true;
  Cancellable token = center.addObserver("showCueWrightSettings", [&](const Notification& n) {
    ++settings;
    // The settings notification must carry no object.
    hadObject = n.object.has_value();
  });
  performControlsPanelAction(ControlsPanelAction::openSettings, m, center);
  EXPECT_EQ(settings, 1);
  EXPECT_FALSE(hadObject);

  performControlsPanelAction(ControlsPanelAction::togglePlay, m, center);
  EXPECT_TRUE(m.isPlaying()());
  performControlsPanelAction(ControlsPanelAction::scrubReverse, m, center);
  EXPECT_TRUE(m.isScrubbing()());
  EXPECT_EQ(m.direction()(), -1);
  performControlsPanelAction(ControlsPanelAction::scrubForward, m, center);
  EXPECT_EQ(m.direction()(), 1);
  // Restart must raise the scroll reset token by exactly one and end scrubbing.
  auto resets = m.scrollResetToken()();
  performControlsPanelAction(ControlsPanelAction::restart, m, center);
  EXPECT_EQ(m.scrollResetToken()(), resets + 1);
  EXPECT_FALSE(m.isScrubbing()());
}

TEST(ControlsPanelModel, VoiceButtonCallsTheInstalledCallbackOnly) {
  ModelRig rig;
  NotificationCenter center;
  TeleprompterModel& m = *rig.model;
  m.setScrollMode(ScrollMode::voiceActivated);
  auto transitions = m.transitionToken()();
  // With no onToggleVADListening installed, the action does nothing: the transition token and
  // playing state stay unchanged.
  performControlsPanelAction(ControlsPanelAction::toggleVoiceListening, m, center);  // not installed yet
  EXPECT_EQ(m.transitionToken()(), transitions);
  EXPECT_FALSE(m.isPlaying()());

  int calls = 0;
  m.onToggleVADListening = [&] { ++calls; };
  performControlsPanelAction(ControlsPanelAction::toggleVoiceListening, m, center);
  EXPECT_EQ(calls, 1);
  // Only the installed callback runs; the model makes no transition of its own.
  EXPECT_EQ(m.transitionToken()(), transitions);
}

TEST(ControlsPanelModel, StateFollowsTheModel) {
  ModelRig rig;
  TeleprompterModel& m = *rig.model;
  m.setScrollMode(ScrollMode::speechTracked);
  m.setVadIsListening(true);
  m.scrubReverse();
  // The snapshot carries the mode, listening and scrub state, so the speech-mode centre shows the
  // listening mic.
  ControlsPanelState s = ControlsPanelState::of(m);
  EXPECT_EQ(s.scrollMode, ScrollMode::speechTracked);
  EXPECT_TRUE(s.vadIsListening);
  EXPECT_TRUE(s.isScrubbing);
  EXPECT_EQ(s.direction, -1);
  EXPECT_EQ(controlsPanelCentreButton(s).icon, "mic.fill");
}

}  // namespace
}  // namespace cw::test
