// ControlsPanelModel: the row of the controls panel (settings, restart, scrub reverse, the
// centre play/pause or voice button, scrub forward, with two separators) as plain values
// for the playback and scroll-mode state, and what each button's click does.
//
//   auto row = controlsPanelButtonRow(ControlsPanelState::of(model));
//   performControlsPanelAction(row[5].button->action, model, NotificationCenter::defaultCenter());
//
// Main thread only.
#pragma once

#include <optional>
#include <vector>

#include "app/model/ScrollMode.h"
#include "app/panels/CtrlButtonModel.h"

namespace cw {

class TeleprompterModel;
class NotificationCenter;

inline constexpr double kControlsPanelRowWidth = 220;   // points, the row centred in it
inline constexpr double kControlsPanelItemSpacing = 6;  // points between neighbouring items
inline constexpr double kControlsPanelBottomRadius = 12;  // points, the bar's flared outline
inline constexpr double kControlsPanelStrokeOpacity = 0.18;  // white, 1 point
inline constexpr double kSeparatorWidth = 1;            // points
inline constexpr double kSeparatorHeight = 14;          // points
inline constexpr double kSeparatorOpacity = 0.15;       // white

struct ControlsPanelState {
  ScrollMode scrollMode = ScrollMode::manual;
  bool isPlaying = false;
  bool isCountingDown = false;
  bool isScrubbing = false;
  double direction = 1;
  bool vadIsListening = false;

  [[nodiscard]] static ControlsPanelState of(const TeleprompterModel& model);
};

// One item of the row: a button, or a separator when `button` is absent.
struct ControlsPanelItem {
  std::optional<CtrlButtonModel> button;
  [[nodiscard]] bool isSeparator() const { return !button; }
  friend bool operator==(const ControlsPanelItem&, const ControlsPanelItem&) = default;
};

// The seven items, left to right.
[[nodiscard]] std::vector<ControlsPanelItem> controlsPanelButtonRow(const ControlsPanelState& state);
// The centre item: play/pause in manual mode, the microphone in the voice modes.
[[nodiscard]] CtrlButtonModel controlsPanelCentreButton(const ControlsPanelState& state);

// Settings posts "showCueWrightSettings" (no object); the voice button calls the model's
// onToggleVADListening when it is installed and does nothing otherwise.
void performControlsPanelAction(ControlsPanelAction action, TeleprompterModel& model, NotificationCenter& center);

}  // namespace cw
