// PlaybackCards: what the Playback tab shows: the three mode cards (their texts, badge and
// whether they can be chosen), the six sliders, the colour of the speech-tracking status,
// and the rule of a click on a card.
//
//   playbackCard(ScrollMode::speechTracked, /*scriptIsBlank=*/true).disabled == true
//   speechStatusColor("Tracking position") == StatusColor::green
//   selectMode(model, ScrollMode::manual, false);   // the already chosen mode: nothing
//
// Pure (selectMode on the main thread, like the model).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/model/ScrollMode.h"

namespace cw {

class TeleprompterModel;

struct PlaybackCard {
  ScrollMode mode;
  std::string icon;
  std::string title;
  std::string subtitle;
  bool experimentalBadge;
  bool disabled;
};

inline constexpr const char* kBlankScriptSubtitle = "Load a script to use this mode.";
inline constexpr const char* kExperimentalBadge = "Experimental";

[[nodiscard]] PlaybackCard playbackCard(ScrollMode mode, bool scriptIsBlank);
// A script of nothing but whitespace and newlines is blank.
[[nodiscard]] bool scriptIsBlank(std::string_view script);
// A disabled card that is not the current mode is drawn at 0.55.
[[nodiscard]] double cardOpacity(bool disabled, bool selected);

enum class PlaybackSlider { speed, startDelay, pauseDelay, sensitivity, responsiveness, smoothing };

struct PlaybackSliderSpec {
  PlaybackSlider slider;
  const char* title;
  double lower;
  double upper;
  const char* format;
};

[[nodiscard]] const std::array<PlaybackSliderSpec, 6>& playbackSliders();
[[nodiscard]] const PlaybackSliderSpec& playbackSlider(PlaybackSlider slider);

enum class StatusColor { green, orange, red, secondary };
// Chosen by the status text's exact value; any other text is secondary.
[[nodiscard]] StatusColor speechStatusColor(std::string_view status);

// A click on a card: a disabled card or the mode already chosen changes nothing (assigning
// the current mode again would stop a running playback); otherwise the mode is assigned.
// True when it assigned.
bool selectMode(TeleprompterModel& model, ScrollMode mode, bool disabled);

}  // namespace cw
