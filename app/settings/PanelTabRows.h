// PanelTabRows: which rows the Panel tab shows, and the choices of its display picker.
//
//   PanelRows rows = panelRows({.housing = true, .notchMode = true, .eyeline = false, ...});
//   rows.enableNotch && !rows.clickThrough
//   displayChoices(screens)[0] == DisplayChoice{"Auto (Main Display)", 0}
//
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/capture/RecordingModel.h"
#include "platform/foundation/ScreenProvider.h"

namespace cw {

struct PanelRowInputs {
  bool housing = false;  // the selected screen has a camera housing
  bool notchMode = false;
  bool eyeline = false;
  RecordingModel::PermissionStatus permission = RecordingModel::PermissionStatus::unknown;
};

struct PanelRows {
  bool enableNotch = false;    // the "Enable Notch" switch
  bool eyelineSliders = false;  // the three eyeline sliders and their divider
  bool cameraDenied = false;    // the camera-denied warning
  bool clickThrough = false;    // "Click-through" and its divider
  friend bool operator==(const PanelRows&, const PanelRows&) = default;
};

[[nodiscard]] PanelRows panelRows(const PanelRowInputs& in);

inline constexpr const char* kAutoDisplayLabel = "Auto (Main Display)";
// Under the eyeline sliders while camera access is denied. No per-application consent exists
// here: access fails when the camera cannot be opened.
inline constexpr const char* kEyelineCameraDeniedWarning =
    "Camera access denied. Make sure your user may open the camera (for example, is in the \u201cvideo\u201d "
    "group), then start cuewright again.";

struct DisplayChoice {
  std::string label;
  std::uint32_t displayID;  // 0: the main display
  friend bool operator==(const DisplayChoice&, const DisplayChoice&) = default;
};

// "Auto (Main Display)" first, then the screens left to right (top to bottom where they
// line up), each named by its maker and model where known; a screen without an id gives 0.
[[nodiscard]] std::vector<DisplayChoice> displayChoices(const std::vector<ScreenInfo>& screens);

}  // namespace cw
