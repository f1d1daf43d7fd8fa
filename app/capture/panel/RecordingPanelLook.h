// RecordingPanelLook: what the recording panel shows, as plain values of the models' state:
// its height and whether the enhancement section shows, the toolbar's items left to right
// with their symbols, tooltips and highlights and where each sits, the time text and its
// colour, the record button's face and tooltip, what the record button does, and the
// geometry of the enhancement section.
//
//   RecordingPanelState s = RecordingPanelState::of(recording, teleprompter, extensions);
//   for (const RecordingToolbarItem& item : recordingToolbarItems(s)) ...
//   TimeTextLook time = recordingTimeText(s.isRecording, s.formattedDuration);   // "--:--"
//
// Pure; main thread in use.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/capture/RecordingModel.h"
#include "app/model/RGBAColor.h"
#include "platform/foundation/Geometry.h"

namespace cw {

class ExtensionManager;
class TeleprompterModel;

// ---- The panel ----
inline constexpr double kRecordingPanelWidth = 248;        // points
inline constexpr double kRecordingRowWidth = 220;          // points, toolbar and section, centred
inline constexpr double kRecordingToolbarHeight = 36;      // points
inline constexpr double kEnhancementSectionHeight = 170;   // points
inline constexpr double kRecordingPanelStrokeOpacity = 0.18;  // white, 1 point

// ---- The toolbar ----
inline constexpr double kToolbarSpacing = 5;         // points between neighbouring items
inline constexpr double kToolbarPadding = 8;         // points left and right inside the row
inline constexpr double kToolbarBarWidth = 1;        // points
inline constexpr double kToolbarBarHeight = 14;      // points
inline constexpr double kToolbarBarOpacity = 0.15;   // white
inline constexpr double kTimeTextMinWidth = 36;      // points
inline constexpr double kTimeTextPoints = 10;        // medium, monospaced
inline constexpr double kTimeTextIdleOpacity = 0.4;  // white
inline constexpr const char* kIdleTimeText = "--:--";
// The system's red: the record button's face and the running time.
inline constexpr RGBAColor kRecordingRed{1.0, 59.0 / 255, 48.0 / 255, 1};

// ---- The record button ----
inline constexpr double kRecordButtonSize = 22;            // points, the ring's square
inline constexpr double kRecordButtonRingWidth = 1.25;     // points
inline constexpr double kRecordButtonRingHoverOpacity = 0.7;
inline constexpr double kRecordButtonRingIdleOpacity = 0.4;
inline constexpr double kRecordButtonStopSide = 8;         // points, corner radius 2
inline constexpr double kRecordButtonStopCornerRadius = 2; // points
inline constexpr double kRecordButtonDiscDiameter = 14;    // points

// ---- The enhancement section ----
inline constexpr double kEnhancementHeaderPoints = 10;        // semibold, white at 70 %
inline constexpr double kEnhancementHeaderOpacity = 0.7;
inline constexpr double kEnhancementHeaderTextHeight = 12;    // points, one line
inline constexpr Size kEnhancementSwitchSize{26, 15};         // points, the mini switch
inline constexpr double kEnhancementHeaderPadding = 10;       // points left and right
inline constexpr double kEnhancementHeaderTopPadding = 6;     // points
inline constexpr double kEnhancementSectionSpacing = 6;       // points between the three rows
inline constexpr double kSliderRowPadding = 6;                // points left and right
inline constexpr double kPresetRowPadding = 10;               // points left and right
inline constexpr double kPresetRowBottomPadding = 6;          // points
inline constexpr double kPresetRowSpacing = 6;                // points between menu and button
inline constexpr double kPresetPopUpHeight = 20;              // points, the small control size
inline constexpr double kResetTextPoints = 10;                // medium, white at 50 %
inline constexpr double kResetTextOpacity = 0.5;
inline constexpr double kResetTextHeight = 12;                // points, one line
inline constexpr double kResetHorizontalPadding = 8;          // points
inline constexpr double kResetVerticalPadding = 3;            // points
inline constexpr double kResetBackgroundOpacity = 0.08;       // white
inline constexpr double kResetCornerRadius = 4;               // points
// The sliders, the menu and "Reset" while enhancement is off.
inline constexpr double kDimmedControlsOpacity = 0.3;

// The models' state the panel shows.
struct RecordingPanelState {
  bool isExpanded = false;
  bool isFullPreviewShowing = false;
  bool isRecording = false;
  bool virtualCameraEnabled = false;
  bool saveDirectoryReady = true;
  RecordingModel::PermissionStatus permissionStatus = RecordingModel::PermissionStatus::unknown;
  std::string formattedDuration = "00:00";
  bool eyelineEnabled = false;  // the teleprompter model's
  bool isInstalled = false;     // the camera extension's

  [[nodiscard]] static RecordingPanelState of(const RecordingModel& recording, const TeleprompterModel& teleprompter,
                                              const ExtensionManager& extensions);
  friend bool operator==(const RecordingPanelState&, const RecordingPanelState&) = default;
};

// 36 while the full preview shows, else 206 when expanded, else 36 (the panel controller
// sizes its window by the same rule).
[[nodiscard]] double recordingPanelViewHeight(const RecordingPanelState& state);
// Expanded and the full preview not showing.
[[nodiscard]] bool showsEnhancementSection(const RecordingPanelState& state);

enum class RecordingToolbarItemKind { expand, bar, eyeline, virtualCamera, record, time, folder };

// One item of the toolbar. Symbol buttons have an icon; the record button and the time text
// have none; bars have nothing but their kind.
struct RecordingToolbarItem {
  RecordingToolbarItemKind kind = RecordingToolbarItemKind::bar;
  std::string icon;
  std::string help;
  bool isActive = false;
  friend bool operator==(const RecordingToolbarItem&, const RecordingToolbarItem&) = default;
};

// Expand, bar, eyeline, [bar, virtual camera while the extension is installed], bar, record,
// bar, time, [folder while the save folder is ready].
[[nodiscard]] std::vector<RecordingToolbarItem> recordingToolbarItems(const RecordingPanelState& state);
[[nodiscard]] double toolbarItemWidth(RecordingToolbarItemKind kind, double timeTextWidth);
// Left edges of the items in the panel's coordinates (its 248-point frame starting at 0): the
// row centred in the 220-point row, itself centred in the panel. `timeTextWidth` is the
// width the time text needs; it takes at least 36 points.
[[nodiscard]] std::vector<double> recordingToolbarLefts(const std::vector<RecordingToolbarItem>& items,
                                                        double timeTextWidth);

struct TimeTextLook {
  std::string text;
  RGBAColor color;
  friend bool operator==(const TimeTextLook&, const TimeTextLook&) = default;
};

// The duration in red while recording, else "--:--" in white at 40 %.
[[nodiscard]] TimeTextLook recordingTimeText(bool isRecording, const std::string& formattedDuration);

// Asks for access, unless granted; then stops or starts the recording.
enum class RecordButtonAction { openRecordingSettings, stopRecording, startRecording };
[[nodiscard]] RecordButtonAction recordButtonAction(RecordingModel::PermissionStatus permission, bool isRecording);
[[nodiscard]] std::string recordButtonHelp(RecordingModel::PermissionStatus permission, bool isRecording);
// The ring: white at 70 % while hovered, at 40 % otherwise.
[[nodiscard]] RGBAColor recordButtonRingColor(bool isHovering);

// Where the parts of the enhancement section go, in the panel's coordinates.
struct EnhancementSectionLayout {
  Rect headerText;
  Rect toggle;
  std::array<Rect, 7> sliders;  // each whole column: label, track area, value text
  Rect popUp;
  Rect reset;
};

// `resetTextWidth`: the width the text "Reset" needs.
[[nodiscard]] EnhancementSectionLayout enhancementSectionLayout(double resetTextWidth);
// 1 while enhancement is on, 0.3 while it is off.
[[nodiscard]] double enhancementControlsOpacity(bool isEnabled);

}  // namespace cw
