// CtrlButtonModel: one button of the controls panel: what it shows (its CtrlButtonLook) and
// which action it runs.
//
//   CtrlButtonModel b{"gearshape", "Settings", false, false, ControlsPanelAction::openSettings};
//   RGBAColor symbol = ctrlButtonSymbolColor(b, /*isHovering=*/true);   // white
//
// Pure values; main thread in use.
#pragma once

#include "app/widgets/CtrlButtonLook.h"

namespace cw {

enum class ControlsPanelAction {
  openSettings,
  restart,
  scrubReverse,
  togglePlay,
  toggleVoiceListening,
  scrubForward,
};

struct CtrlButtonModel : CtrlButtonLook {
  ControlsPanelAction action = ControlsPanelAction::openSettings;

  friend bool operator==(const CtrlButtonModel&, const CtrlButtonModel&) = default;
};

}  // namespace cw
