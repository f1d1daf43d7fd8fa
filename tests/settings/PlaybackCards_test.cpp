// The Playback tab's cards, sliders, status colours and the click rule; the level meter's width.
#include "app/settings/PlaybackCards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/settings/LevelMeter.h"
#include "app/settings/ValueFormat.h"
#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

TEST(PlaybackCards, TextsBadgesAndTheBlankScript) {
  EXPECT_EQ(playbackCard(ScrollMode::manual, false).title, "Timed Playback");
  EXPECT_FALSE(playbackCard(ScrollMode::manual, true).experimentalBadge);
  EXPECT_FALSE(playbackCard(ScrollMode::manual, true).disabled);
  EXPECT_EQ(playbackCard(ScrollMode::voiceActivated, true).icon, "mic.fill");
  EXPECT_TRUE(playbackCard(ScrollMode::voiceActivated, true).experimentalBadge);
  EXPECT_FALSE(playbackCard(ScrollMode::voiceActivated, true).disabled);
  const PlaybackCard speech = playbackCard(ScrollMode::speechTracked, false);
  EXPECT_EQ(speech.subtitle, "Follows your position in the script using on-device speech recognition.");
  EXPECT_FALSE(speech.disabled);
  const PlaybackCard blank = playbackCard(ScrollMode::speechTracked, true);
  EXPECT_EQ(blank.subtitle, "Load a script to use this mode.");
  EXPECT_TRUE(blank.disabled);
  EXPECT_DOUBLE_EQ(cardOpacity(true, false), 0.55);
  EXPECT_DOUBLE_EQ(cardOpacity(true, true), 1.0);
  EXPECT_DOUBLE_EQ(cardOpacity(false, false), 1.0);
  // Unicode whitespace such as the no-break space and the line separator counts as blank, while
  // any other character, even a lone full stop, does not.
  for (const char* text : {"", " ", "\n\t \r\n", "\u00A0\u2028"}) EXPECT_TRUE(scriptIsBlank(text)) << text;
  for (const char* text : {"a", " . "}) EXPECT_FALSE(scriptIsBlank(text)) << text;
}

// Formats round for display: 0.75 with one decimal shows 0.8, and 33.4 shows 33%.
TEST(PlaybackCards, SlidersRangesAndFormats) {
  struct Case {
    PlaybackSlider slider;
    const char* title;
    double lower, upper;
    double value;
    const char* shown;
  } cases[] = {
      {PlaybackSlider::speed, "Speed", 5, 120, 20, "20 px/s"},
      {PlaybackSlider::startDelay, "Start Delay", 0, 8, 2, "2.0 s"},
      {PlaybackSlider::pauseDelay, "Pause Delay", 0.2, 1.5, 0.75, "0.8 s"},
      {PlaybackSlider::sensitivity, "Sensitivity", 0, 100, 50, "50%"},
      {PlaybackSlider::responsiveness, "Responsiveness", 0, 100, 33.4, "33%"},
      {PlaybackSlider::smoothing, "Smoothing", 0, 100, 100, "100%"},
  };
  for (const Case& c : cases) {
    const PlaybackSliderSpec& spec = playbackSlider(c.slider);
    EXPECT_STREQ(spec.title, c.title);
    EXPECT_EQ(spec.lower, c.lower) << c.title;
    EXPECT_EQ(spec.upper, c.upper) << c.title;
    EXPECT_EQ(formatValue(spec.format, c.value), c.shown) << c.title;
  }
}

// Colours match whole exact strings. A lowercase first letter, three dots in place of the
// ellipsis, or an unknown or empty text all fall to secondary.
TEST(PlaybackCards, StatusColoursByExactText) {
  struct Case {
    const char* status;
    StatusColor colour;
  } cases[] = {
      {"Tracking position", StatusColor::green},
      {"Off-script \u2014 holding position", StatusColor::orange},
      {"Re-anchoring\u2026", StatusColor::orange},
      {"Recognition error", StatusColor::red},
      {"Speech permission denied", StatusColor::red},
      {"Idle", StatusColor::secondary},
      {"Listening\u2026", StatusColor::secondary},
      {"tracking position", StatusColor::secondary},
      {"Re-anchoring...", StatusColor::secondary},
      {"", StatusColor::secondary},
  };
  for (const Case& c : cases) EXPECT_EQ(speechStatusColor(c.status), c.colour) << c.status;
}

// Playback is started and the clock advanced past the start delay. Choosing the current mode or a
// disabled card returns false, keeps playback running and assigns nothing, and the sink counts
// each assignment to scrollMode.
TEST(PlaybackCards, AClickOnTheChosenOrADisabledCardChangesNothing) {
  ModelRig rig;
  int assigned = 0;
  auto token = rig.model->scrollMode().changes().sink([&](const ScrollMode&) { ++assigned; });
  rig.model->togglePlayPause();
  rig.main.advance(secs(rig.model->startDelaySeconds()() + 1));
  ASSERT_TRUE(rig.model->isPlaying()());
  EXPECT_FALSE(selectMode(*rig.model, ScrollMode::manual, false));
  EXPECT_TRUE(rig.model->isPlaying()()) << "the running playback goes on";
  EXPECT_FALSE(selectMode(*rig.model, ScrollMode::speechTracked, true));
  EXPECT_EQ(assigned, 0);
  EXPECT_TRUE(selectMode(*rig.model, ScrollMode::voiceActivated, false));
  EXPECT_EQ(rig.model->scrollMode()(), ScrollMode::voiceActivated);
  EXPECT_EQ(assigned, 1);
}

// The widths fit a fraction of rms * 30 clamped to 0..1 with a 4-point floor: 0.01 gives 0.3 * 300
// = 90, 1/30 fills the strip, and 0.0001 gives 0.9, raised to 4. NaN, negative values and a zero
// strip also give 4.
TEST(LevelMeter, BarWidth) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float rms;
    double strip, width;
  } cases[] = {
      {0, 300, 4},       {0.01f, 300, 90}, {1.0f / 30, 300, 300}, {0.05f, 300, 300}, {1, 300, 300},
      {-0.5f, 300, 4},   {nan, 300, 4},    {inf, 300, 300},       {-inf, 300, 4},    {0.0001f, 300, 4},
      {0.01f, 0, 4},
  };
  for (const Case& c : cases) EXPECT_NEAR(levelBarWidth(c.rms, c.strip), c.width, 1e-3) << c.rms << " at " << c.strip;
  EXPECT_EQ(levelFraction(nan), 0);
  EXPECT_EQ(levelFraction(0.05f), 1);
}

}  // namespace
}  // namespace cw::test
