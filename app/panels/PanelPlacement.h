// PanelPlacement: where the teleprompter panels go on a screen, as pure functions.
// Screen coordinates are y-down: a panel "hanging from the top" has its top edge at the
// frame's minY. Every panel is centred on the camera housing when the screen reports one
// (midway between the auxiliary top-left and top-right areas), else on the frame's middle.
//
//   ScreenInfo s = *model.selectedScreen();
//   Rect tele = teleprompterPanelFrame(s, model.notchPanelWidth()(), model.notchPanelHeight()());
//   Rect rec = recordingPanelFrame(s, width, recording.isFullPreviewShowing()(), recording.isExpanded()());
//
// Pure; any thread.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/foundation/ScreenProvider.h"

namespace cw {

inline constexpr double kFloatingPanelMinHeight = 48;   // points
inline constexpr double kFloatingPanelHeightCut = 28;   // points taken off notchPanelHeight
inline constexpr double kSidePanelWidth = 248;          // points
inline constexpr double kSidePanelHeight = 36;          // points
inline constexpr double kSidePanelGap = 6;              // points between side panel and teleprompter
inline constexpr double kRecordingPanelExpandedHeight = 206;  // points
inline constexpr double kFullPreviewWidth = 440;        // points
inline constexpr double kFullPreviewFallbackHeight = 247.5;   // points: a 16:9 picture
inline constexpr double kFullPreviewInset = 14;         // points in from the recording panel's left
inline constexpr double kFullPreviewGap = 12;           // points below the recording panel

// The x the panels are centred on.
[[nodiscard]] double housingCentreX(const ScreenInfo& screen);

// Origin (top-left) of a panel `width` x `height` whose top edge is `gap` below the top of
// the screen's full frame, centred on the housing.
[[nodiscard]] Point notchOrigin(const ScreenInfo& screen, double width, double height, double gap = 0);

// The floating teleprompter panel: the body (notchPanelWidth - 28) centred on the housing,
// flares reaching 14 beyond it, height notchPanelHeight - 28 but at least 48.
[[nodiscard]] Rect teleprompterPanelFrame(const ScreenInfo& screen, double notchPanelWidth, double notchPanelHeight);

// The controls panel: 248 x 36, its right edge 6 left of the teleprompter's left edge.
[[nodiscard]] Rect controlsPanelFrame(const ScreenInfo& screen, double notchPanelWidth);

// 36 while the full preview shows, else 206 when expanded, else 36.
[[nodiscard]] double recordingPanelHeight(bool isFullPreviewShowing, bool isExpanded);

// The recording panel: 248 wide, its left edge 6 right of the teleprompter's right edge.
[[nodiscard]] Rect recordingPanelFrame(const ScreenInfo& screen, double notchPanelWidth, bool isFullPreviewShowing,
                                       bool isExpanded);

// The full-size preview: 440 wide, 440 / aspect high (247.5 when the ratio is not a positive
// finite number), 12 below the recording panel and 14 in from its left edge.
[[nodiscard]] Rect fullPreviewPanelFrame(const Rect& recordingPanel, double frameAspectRatio);

// The notch panel: exactly notchPanelWidth x notchPanelHeight, hanging from the top.
[[nodiscard]] Rect notchPanelFrame(const ScreenInfo& screen, double notchPanelWidth, double notchPanelHeight);

}  // namespace cw
