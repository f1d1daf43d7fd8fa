// CtrlButtonModel: what one button of the controls panel shows (symbol, tooltip, highlight,
// orange styling) and does, and the colours its label and square take with and without the
// pointer over it.
//
//   CtrlButtonModel b{"gearshape", "Settings", false, false, ControlsPanelAction::openSettings};
//   RGBAColor symbol = ctrlButtonSymbolColor(b, /*isHovering=*/true);   // white
//
// Pure values; main thread in use.
#pragma once

#include <string>

#include "app/model/RGBAColor.h"

namespace cw {

enum class ControlsPanelAction {
  openSettings,
  restart,
  scrubReverse,
  togglePlay,
  toggleVoiceListening,
  scrubForward,
};

struct CtrlButtonModel {
  std::string icon;                  // symbol name
  std::string help;                  // tooltip
  bool isActive = false;             // the button's function is on: highlighted
  bool experimentalOrangeMic = false;
  ControlsPanelAction action = ControlsPanelAction::openSettings;

  friend bool operator==(const CtrlButtonModel&, const CtrlButtonModel&) = default;
};

inline constexpr double kCtrlButtonSize = 24;          // points, square
inline constexpr double kCtrlButtonCornerRadius = 5;   // points, continuous corners
inline constexpr double kCtrlButtonSymbolSize = 11;    // points, semibold
inline constexpr double kCtrlButtonIdleOpacity = 0.6;  // white symbol, neither active nor hovered
inline constexpr double kCtrlButtonLitOpacity = 0.15;  // white square, active or hovered
inline constexpr double kCtrlButtonOrangeLitOpacity = 0.28;
inline constexpr double kCtrlButtonOrangeIdleOpacity = 0.12;

[[nodiscard]] RGBAColor ctrlButtonSymbolColor(const CtrlButtonModel& button, bool isHovering);
[[nodiscard]] RGBAColor ctrlButtonBackgroundColor(const CtrlButtonModel& button, bool isHovering);

}  // namespace cw
