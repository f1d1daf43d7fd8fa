/*
 * Maps the Playback tab's choices to plain values: each scroll mode to its card, the six slider
 * specs kept in one static table, a tracking-status text to a colour, and a card click to a model
 * change. Only the speech-tracked card depends on whether the script is blank, which scriptIsBlank
 * supplies. selectMode is the one function here that changes the model.
 */
#include "app/settings/PlaybackCards.h"

#include "app/handsfree/TrackingStatus.h"
#include "app/model/TeleprompterModel.h"
#include "platform/foundation/Unicode.h"

namespace cw {

// Only speechTracked reads `blank`: it replaces the subtitle with kBlankScriptSubtitle and sets
// disabled. Voice-activated and speech-tracked carry the experimental badge; manual has neither
// flag.
PlaybackCard playbackCard(ScrollMode mode, bool blank) {
  switch (mode) {
    case ScrollMode::manual:
      return {mode, "play.fill", "Timed Playback", "Scroll at a fixed speed. Press play to start.", false, false};
    case ScrollMode::voiceActivated:
      return {mode, "mic.fill", "Voice-Activated Scroll", "Scrolls while you speak, pauses when you stop.", true, false};
    case ScrollMode::speechTracked:
      return {mode,
              "text.word.spacing",
              "Speech-Tracked Scroll",
              blank ? kBlankScriptSubtitle : "Follows your position in the script using on-device speech recognition.",
              true,
              blank};
  }
  // Reached only for a value outside the enum: an empty card, neither badged nor disabled.
  return {mode, "", "", "", false, false};
}

bool scriptIsBlank(std::string_view script) { return isBlank(script); }

// Disabled and not selected gives 0.55; disabled but selected, or not disabled, gives 1.0, so the
// current mode stays fully visible even when it cannot be chosen.
double cardOpacity(bool disabled, bool selected) { return disabled && !selected ? 0.55 : 1.0; }

const std::array<PlaybackSliderSpec, 6>& playbackSliders() {
  // The order must match the PlaybackSlider enum, because playbackSlider indexes by the
  // enumerator's value. The table is built once, on the first call. The formats are printf-style,
  // and "%%" prints a literal percent sign.
  static const std::array<PlaybackSliderSpec, 6> sliders{{
      {PlaybackSlider::speed, "Speed", 5, 120, "%.0f px/s"},
      {PlaybackSlider::startDelay, "Start Delay", 0, 8, "%.1f s"},
      {PlaybackSlider::pauseDelay, "Pause Delay", 0.2, 1.5, "%.1f s"},
      {PlaybackSlider::sensitivity, "Sensitivity", 0, 100, "%.0f%%"},
      {PlaybackSlider::responsiveness, "Responsiveness", 0, 100, "%.0f%%"},
      {PlaybackSlider::smoothing, "Smoothing", 0, 100, "%.0f%%"},
  }};
  return sliders;
}

const PlaybackSliderSpec& playbackSlider(PlaybackSlider slider) {
  // For example, pauseDelay is the third enumerator, so it is index 2, with a range of 0.2 to 1.5.
  return playbackSliders()[static_cast<std::size_t>(slider)];
}

StatusColor speechStatusColor(std::string_view status) {
  // A text that names no status yields nothing here and falls to secondary.
  auto s = trackingStatusFromRawValue(status);
  if (!s) return StatusColor::secondary;
  switch (*s) {
    case TrackingStatus::tracking: return StatusColor::green;
    case TrackingStatus::offScript:
    case TrackingStatus::reAnchoring: return StatusColor::orange;
    case TrackingStatus::error:
    case TrackingStatus::noPermission: return StatusColor::red;
    case TrackingStatus::idle:
    case TrackingStatus::listening: return StatusColor::secondary;
  }
  return StatusColor::secondary;
}

bool selectMode(TeleprompterModel& model, ScrollMode mode, bool disabled) {
  // Disabled is checked first, so a disabled card returns false even when it names the current
  // mode; nothing is assigned in either case.
  if (disabled || model.scrollMode()() == mode) return false;
  model.setScrollMode(mode);
  return true;
}

}  // namespace cw
