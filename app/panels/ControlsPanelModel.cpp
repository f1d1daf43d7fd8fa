/*
 * Turns the model's playback and scroll-mode state into the controls panel's button row, and maps
 * each button's action back onto the model or the notification centre. ControlsPanelState::of
 * copies six values out of the model, so a row built from it is a snapshot and has to be rebuilt
 * after the state changes. controlsPanelButtonRow places the button from controlsPanelCentreButton
 * between the two scrub buttons, and performControlsPanelAction turns each ControlsPanelAction
 * into a single call.
 */
#include "app/panels/ControlsPanelModel.h"

#include "app/delegate/SettingsRequests.h"
#include "app/model/TeleprompterModel.h"
#include "platform/foundation/NotificationCenter.h"

namespace cw {

ControlsPanelState ControlsPanelState::of(const TeleprompterModel& model) {
  ControlsPanelState s;
  s.scrollMode = model.scrollMode()();
  s.isPlaying = model.isPlaying()();
  s.isCountingDown = model.isCountingDown()();
  s.isScrubbing = model.isScrubbing()();
  s.direction = model.direction()();
  s.vadIsListening = model.vadIsListening()();
  return s;
}

CtrlButtonModel controlsPanelCentreButton(const ControlsPanelState& s) {
  // Both voice modes show the microphone whatever isPlaying says; the third field follows
  // vadIsListening, and the fourth is true for both microphone states.
  if (s.scrollMode == ScrollMode::voiceActivated || s.scrollMode == ScrollMode::speechTracked) {
    if (s.vadIsListening)
      return {"mic.fill", "Stop voice scroll (Space) \u2014 experimental feature", true, true,
              ControlsPanelAction::toggleVoiceListening};
    return {"mic.slash.fill", "Start voice scroll (Space) \u2014 experimental feature", false, true,
            ControlsPanelAction::toggleVoiceListening};
  }
  // A running countdown counts as playing, so the button offers pause during the countdown as
  // well.
  if (s.isPlaying || s.isCountingDown) return {"pause.fill", "Pause (Space)", false, false, ControlsPanelAction::togglePlay};
  return {"play.fill", "Play (Space)", false, false, ControlsPanelAction::togglePlay};
}

std::vector<ControlsPanelItem> controlsPanelButtonRow(const ControlsPanelState& s) {
  // A default-constructed item has no button, which isSeparator reports as a separator; the same
  // value fills both separator positions.
  const ControlsPanelItem separator{};
  return {
      {CtrlButtonModel{"gearshape", "Settings", false, false, ControlsPanelAction::openSettings}},
      separator,
      {CtrlButtonModel{"arrow.counterclockwise", "Restart (R)", false, false, ControlsPanelAction::restart}},
      separator,
      {CtrlButtonModel{"backward.fill", "Scrub reverse (\u2190)", s.isScrubbing && s.direction < 0, false,
                       ControlsPanelAction::scrubReverse}},
      {controlsPanelCentreButton(s)},
      {CtrlButtonModel{"forward.fill", "Scrub forward (\u2192)", s.isScrubbing && s.direction > 0, false,
                       ControlsPanelAction::scrubForward}},
  };
}

void performControlsPanelAction(ControlsPanelAction action, TeleprompterModel& model, NotificationCenter& center) {
  switch (action) {
    case ControlsPanelAction::openSettings: center.post(kShowSettingsNotification); return;
    case ControlsPanelAction::restart: model.restart(); return;
    case ControlsPanelAction::scrubReverse: model.scrubReverse(); return;
    case ControlsPanelAction::togglePlay: model.togglePlayPause(); return;
    // The callback may be empty, in which case the check turns the click into a no-op.
    case ControlsPanelAction::toggleVoiceListening:
      if (model.onToggleVADListening) model.onToggleVADListening();
      return;
    case ControlsPanelAction::scrubForward: model.scrubForward(); return;
  }
}

}  // namespace cw
