// ControlPanelsToggleModel: the look of the status bar's button that shows and hides the
// control panels, and its click.
//
//   auto look = controlPanelsToggleModel(model.controlPanelsVisible()(), isHovering);
//   toggleControlPanels(model);   // flips and stores "cw.controlPanelsVisible"
//
// Main thread only.
#pragma once

#include <string>

#include "app/model/RGBAColor.h"

namespace cw {

class TeleprompterModel;

inline constexpr double kToggleButtonSize = 24;         // points, square
inline constexpr double kToggleButtonCornerRadius = 5;  // points, continuous corners
inline constexpr double kToggleSymbolSize = 11;         // points, semibold

struct ControlPanelsToggleModel {
  std::string symbol;
  std::string help;
  RGBAColor symbolColor;
  RGBAColor backgroundColor;
  friend bool operator==(const ControlPanelsToggleModel&, const ControlPanelsToggleModel&) = default;
};

[[nodiscard]] ControlPanelsToggleModel controlPanelsToggleModel(bool controlPanelsVisible, bool isHovering);

// Assigns the negation of controlPanelsVisible through its setter.
void toggleControlPanels(TeleprompterModel& model);

}  // namespace cw
