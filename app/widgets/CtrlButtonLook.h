// CtrlButtonLook: what a panel's symbol button shows (symbol, tooltip, highlight, orange
// styling) and the colours its symbol and square take with and without the pointer over it.
// The controls panel's buttons and the recording panel's toolbar buttons share it.
//
//   CtrlButtonLook b{"gearshape", "Settings", false, false};
//   RGBAColor symbol = ctrlButtonSymbolColor(b, /*isHovering=*/true);   // white
//
// Pure values; main thread in use.
#pragma once

#include <string>

#include "app/model/RGBAColor.h"

namespace cw {

struct CtrlButtonLook {
  std::string icon;                  // symbol name
  std::string help;                  // tooltip
  bool isActive = false;             // the button's function is on: highlighted
  bool experimentalOrangeMic = false;

  friend bool operator==(const CtrlButtonLook&, const CtrlButtonLook&) = default;
};

inline constexpr double kCtrlButtonSize = 24;          // points, square
inline constexpr double kCtrlButtonCornerRadius = 5;   // points, continuous corners
inline constexpr double kCtrlButtonSymbolSize = 11;    // points, semibold
inline constexpr double kCtrlButtonIdleOpacity = 0.6;  // white symbol, neither active nor hovered
inline constexpr double kCtrlButtonLitOpacity = 0.15;  // white square, active or hovered
inline constexpr double kCtrlButtonOrangeLitOpacity = 0.28;
inline constexpr double kCtrlButtonOrangeIdleOpacity = 0.12;

[[nodiscard]] RGBAColor ctrlButtonSymbolColor(const CtrlButtonLook& button, bool isHovering);
[[nodiscard]] RGBAColor ctrlButtonBackgroundColor(const CtrlButtonLook& button, bool isHovering);

}  // namespace cw
