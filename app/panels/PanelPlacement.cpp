/*
 * Places the teleprompter's panels on a screen around the camera housing, in y-down points with
 * the top edge at frame.minY(). housingCentreX finds the horizontal centre from the auxiliary top
 * areas on either side of the notch, or falls back to the middle of the frame. The notch and
 * teleprompter panels are centred on it, the controls panel sits to its left and the recording
 * panel to its right, and the full preview hangs below the recording panel.
 */
#include "app/panels/PanelPlacement.h"

#include <cmath>

#include "app/panels/FlaredPanelShape.h"

namespace cw {
namespace {

// The system's null rectangle has infinite coordinates; a NaN is no better.
bool isNull(const Rect& r) {
  // Any non-finite coordinate, whether infinite or NaN, makes the rectangle count as null.
  return !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height);
}

}  // namespace

double housingCentreX(const ScreenInfo& screen) {
  const auto& left = screen.auxiliaryTopLeftArea;
  const auto& right = screen.auxiliaryTopRightArea;
  // The housing lies in the gap between the two areas; for example, a left area ending at 700 and
  // a right area starting at 812 give a centre of 756.
  if (left && right && !isNull(*left) && !isNull(*right)) return (left->maxX() + right->minX()) / 2;
  return screen.frame.midX();
}

Point notchOrigin(const ScreenInfo& screen, double width, double height, double gap) {
  (void)height;  // y-down: the top edge is what is placed, so the height does not move it
  return Point{housingCentreX(screen) + width * -0.5, screen.frame.minY() + gap};
}

Rect teleprompterPanelFrame(const ScreenInfo& screen, double notchPanelWidth, double notchPanelHeight) {
  // Subtracting both flares here and adding them back below leaves the frame exactly
  // notchPanelWidth wide and centred: 600 gives inner 572 and x = centre − 286 − 14 = centre −
  // 300.
  double inner = notchPanelWidth - 2 * kFlaredPanelFlare;
  double h = notchPanelHeight - kFloatingPanelHeightCut;
  // The negated comparison also replaces a NaN height, since every comparison with NaN is false.
  if (!(h >= kFloatingPanelMinHeight)) h = kFloatingPanelMinHeight;  // NaN too
  Point origin = notchOrigin(screen, inner, h, 0);
  return Rect{origin.x - kFlaredPanelFlare, origin.y, inner + 2 * kFlaredPanelFlare, h};
}

Rect controlsPanelFrame(const ScreenInfo& screen, double notchPanelWidth) {
  // The panel's right edge ends kSidePanelGap to the left of the notch panel's left edge.
  double x = housingCentreX(screen) - notchPanelWidth / 2 - kSidePanelGap - kSidePanelWidth;
  return Rect{x, screen.frame.minY(), kSidePanelWidth, kSidePanelHeight};
}

double recordingPanelHeight(bool isFullPreviewShowing, bool isExpanded) {
  if (isFullPreviewShowing) return kSidePanelHeight;
  return isExpanded ? kRecordingPanelExpandedHeight : kSidePanelHeight;
}

Rect recordingPanelFrame(const ScreenInfo& screen, double notchPanelWidth, bool isFullPreviewShowing,
                         bool isExpanded) {
  // Mirrors the controls panel: the left edge starts kSidePanelGap to the right of the notch
  // panel's right edge.
  double x = housingCentreX(screen) + notchPanelWidth / 2 + kSidePanelGap;
  return Rect{x, screen.frame.minY(), kSidePanelWidth, recordingPanelHeight(isFullPreviewShowing, isExpanded)};
}

Rect fullPreviewPanelFrame(const Rect& recordingPanel, double frameAspectRatio) {
  double ph = kFullPreviewFallbackHeight;
  // The height follows the aspect ratio, so 16:9 gives the width times 9/16; a zero, negative or
  // non-finite ratio keeps the fallback height.
  if (std::isfinite(frameAspectRatio) && frameAspectRatio > 0) ph = kFullPreviewWidth / frameAspectRatio;
  return Rect{recordingPanel.x + kFullPreviewInset, recordingPanel.maxY() + kFullPreviewGap, kFullPreviewWidth, ph};
}

Rect notchPanelFrame(const ScreenInfo& screen, double notchPanelWidth, double notchPanelHeight) {
  Point origin = notchOrigin(screen, notchPanelWidth, notchPanelHeight);
  return Rect{origin.x, origin.y, notchPanelWidth, notchPanelHeight};
}

}  // namespace cw
