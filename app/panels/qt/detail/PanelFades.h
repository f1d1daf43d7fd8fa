// PanelFades: how the floating panels appear and go. A show meets a panel at alpha exactly 1
// (hidden, or already shown) by only ordering it front; any other alpha (a fade under way)
// starts a fade in from 0. A hide fades to 0, then orders the panel out and puts alpha back
// to 1. Either supersedes a fade in progress, so the completion of an older hide never orders
// out a panel that was shown again meanwhile.
//
//   detail::showFloatingPanel(*panel_);
//   detail::hideFloatingPanel(*panel_);
//
// Main thread only; never blocks (the fade steps on the panel's scheduler).
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/PanelWindow.h"

namespace cw::detail {

inline constexpr double kFloatingPanelFadeSeconds = 0.25;
inline constexpr double kNotchPanelFadeSeconds = 0.35;

inline void showFloatingPanel(PanelWindow& panel) {
  if (panel.alpha() == 1.0) {
    panel.orderFront();
    return;
  }
  panel.fadeIn(durationFromSeconds(kFloatingPanelFadeSeconds));
}

inline void hideFloatingPanel(PanelWindow& panel) { panel.fadeOut(durationFromSeconds(kFloatingPanelFadeSeconds)); }

}  // namespace cw::detail
