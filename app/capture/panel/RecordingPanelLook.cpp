/*
 * Derives everything the recording panel shows from plain values. RecordingPanelState::of copies
 * the models' current values once, and the other functions compute sizes, toolbar items,
 * positions, colours and texts from that snapshot or from widths passed in, without touching any
 * model. The toolbar is built by recordingToolbarItems, then recordingToolbarLefts measures each
 * item through toolbarItemWidth. recordButtonHelp goes through recordButtonAction, so the tooltip
 * and the action follow one rule. enhancementSectionLayout stacks the header, the slider row and
 * the preset row, centred vertically below the toolbar.
 */
#include "app/capture/panel/RecordingPanelLook.h"

#include <algorithm>
#include <cmath>

#include "app/capture/panel/CompactSliderScale.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/panels/PanelPlacement.h"
#include "app/widgets/CtrlButtonLook.h"
#include "app/widgets/ViewStyle.h"

namespace cw {

// Each getter is read once, at this moment. The snapshot does not follow later changes, so the
// caller must take it again to refresh.
RecordingPanelState RecordingPanelState::of(const RecordingModel& recording, const TeleprompterModel& teleprompter,
                                            const ExtensionManager& extensions) {
  RecordingPanelState s;
  s.isExpanded = recording.isExpanded()();
  s.isFullPreviewShowing = recording.isFullPreviewShowing()();
  s.isRecording = recording.isRecording()();
  s.virtualCameraEnabled = recording.virtualCameraEnabled()();
  s.saveDirectoryReady = recording.saveDirectoryReady()();
  s.permissionStatus = recording.permissionStatus()();
  s.formattedDuration = recording.formattedDuration();
  s.eyelineEnabled = teleprompter.eyelineEnabled()();
  s.isInstalled = extensions.isInstalled()();
  return s;
}

double recordingPanelViewHeight(const RecordingPanelState& state) {
  return recordingPanelHeight(state.isFullPreviewShowing, state.isExpanded);
}

bool showsEnhancementSection(const RecordingPanelState& state) {
  return state.isExpanded && !state.isFullPreviewShowing;
}

std::vector<RecordingToolbarItem> recordingToolbarItems(const RecordingPanelState& s) {
  using enum RecordingToolbarItemKind;
  // One shared divider value: bars carry no icon, no help and no highlight.
  const RecordingToolbarItem divider{bar, "", "", false};
  std::vector<RecordingToolbarItem> items;
  items.push_back({expand, s.isExpanded ? "chevron.up" : "chevron.down",
                   s.isExpanded ? "Collapse" : "Expand camera controls", false});
  items.push_back(divider);
  items.push_back({eyeline, "person.and.background.dotted", s.eyelineEnabled ? "Eyeline On" : "Eyeline Off",
                   s.eyelineEnabled});
  // Without the extension, both the virtual-camera button and its leading divider are left out, so
  // two dividers never stand side by side.
  if (s.isInstalled) {
    items.push_back(divider);
    items.push_back({virtualCamera, "web.camera", s.virtualCameraEnabled ? "Virtual Camera On" : "Virtual Camera Off",
                     s.virtualCameraEnabled});
  }
  items.push_back(divider);
  items.push_back({record, "", recordButtonHelp(s.permissionStatus, s.isRecording), false});
  items.push_back(divider);
  items.push_back({time, "", "", false});
  // The folder follows the time directly, with no divider before it.
  if (s.saveDirectoryReady) items.push_back({folder, "folder", "Open recordings folder", false});
  return items;
}

double toolbarItemWidth(RecordingToolbarItemKind kind, double timeTextWidth) {
  switch (kind) {
    case RecordingToolbarItemKind::bar: return kToolbarBarWidth;
    case RecordingToolbarItemKind::record: return kRecordButtonSize;
    case RecordingToolbarItemKind::time:
      // A NaN or infinite measured width falls back to 36 points, and a finite width below 36 is
      // raised to 36.
      return std::isfinite(timeTextWidth) ? std::max(kTimeTextMinWidth, timeTextWidth) : kTimeTextMinWidth;
    case RecordingToolbarItemKind::expand:
    case RecordingToolbarItemKind::eyeline:
    case RecordingToolbarItemKind::virtualCamera:
    case RecordingToolbarItemKind::folder: return kCtrlButtonSize;
  }
  // Reached only for a kind outside the enum.
  return kCtrlButtonSize;
}

std::vector<double> recordingToolbarLefts(const std::vector<RecordingToolbarItem>& items, double timeTextWidth) {
  double total = 0;
  // Spacing goes only between items, so n items add n−1 gaps. For a bar and the record button:
  // total = 1 + 5 + 22 = 28, so the first left is 124 − 14 = 110 and the second is 110 + 1 + 5 =
  // 116.
  for (std::size_t i = 0; i < items.size(); ++i)
    total += toolbarItemWidth(items[i].kind, timeTextWidth) + (i > 0 ? kToolbarSpacing : 0);
  // The padding is the same on both sides, so the items centre in the row itself.
  double x = kRecordingPanelWidth / 2 - total / 2;
  std::vector<double> lefts;
  lefts.reserve(items.size());
  for (const RecordingToolbarItem& item : items) {
    lefts.push_back(x);
    // Each left is the previous left plus that item's width and one spacing, matching the sum
    // above. The last item therefore ends at 124 + total/2; in the example, 116 + 22 = 138.
    x += toolbarItemWidth(item.kind, timeTextWidth) + kToolbarSpacing;
  }
  return lefts;
}

TimeTextLook recordingTimeText(bool isRecording, const std::string& formattedDuration) {
  // The formatted duration is shown only while recording. When idle, the placeholder replaces it
  // whatever it holds.
  if (isRecording) return {formattedDuration, kRecordingRed};
  return {kIdleTimeText, withOpacity(kWhite, kTimeTextIdleOpacity)};
}

RecordButtonAction recordButtonAction(RecordingModel::PermissionStatus permission, bool isRecording) {
  // Any status other than granted, including unknown, sends the button to settings whatever
  // isRecording says.
  if (permission != RecordingModel::PermissionStatus::granted) return RecordButtonAction::openRecordingSettings;
  return isRecording ? RecordButtonAction::stopRecording : RecordButtonAction::startRecording;
}

std::string recordButtonHelp(RecordingModel::PermissionStatus permission, bool isRecording) {
  switch (recordButtonAction(permission, isRecording)) {
    case RecordButtonAction::openRecordingSettings: return "Grant camera & mic access to record";
    case RecordButtonAction::stopRecording: return "Stop recording";
    case RecordButtonAction::startRecording: return "Start recording";
  }
  // Reached only for a value outside the enum; it gives the same text as startRecording.
  return "Start recording";
}

RGBAColor recordButtonRingColor(bool isHovering) {
  return withOpacity(kWhite, isHovering ? kRecordButtonRingHoverOpacity : kRecordButtonRingIdleOpacity);
}

EnhancementSectionLayout enhancementSectionLayout(double resetTextWidth) {
  // A NaN, infinite or negative width becomes 0, which makes Reset 16 points wide: its padding
  // alone.
  if (!std::isfinite(resetTextWidth) || resetTextWidth < 0) resetTextWidth = 0;
  // (248 − 220) / 2 = 14, so the row runs from 14 to 234.
  const double left = (kRecordingPanelWidth - kRecordingRowWidth) / 2;
  const double right = left + kRecordingRowWidth;
  // max(15, 12) + 6 = 21 for the header.
  const double headerHeight =
      kEnhancementHeaderTopPadding + std::max(kEnhancementSwitchSize.height, kEnhancementHeaderTextHeight);
  // Reset is 12 + 2·3 = 18 tall; the preset line is max(20, 18) = 20, and the preset row 26 with
  // its bottom padding.
  const double resetHeight = kResetTextHeight + 2 * kResetVerticalPadding;
  const double presetLine = std::max(kPresetPopUpHeight, resetHeight);
  const double presetHeight = presetLine + kPresetRowBottomPadding;
  // content = 21 + 6 + slider column + 6 + 26, so y starts at 36 + (111 − slider column) / 2.
  const double content =
      headerHeight + kEnhancementSectionSpacing + kSliderColumnHeight + kEnhancementSectionSpacing + presetHeight;
  // The rows stand centred in the section's frame.
  double y = kRecordingToolbarHeight + (kEnhancementSectionHeight - content) / 2;

  EnhancementSectionLayout l;
  // Both header parts centre in the 15-point line below the top padding: the switch fills it, and
  // the 12-point text sits 1.5 points down.
  const double headerLine = y + kEnhancementHeaderTopPadding;
  const double headerLineHeight = headerHeight - kEnhancementHeaderTopPadding;
  // toggleX = 234 − 10 − 26 = 198, and the header text runs from 24 to it, 174 points wide.
  const double toggleX = right - kEnhancementHeaderPadding - kEnhancementSwitchSize.width;
  l.toggle = {toggleX, headerLine + (headerLineHeight - kEnhancementSwitchSize.height) / 2,
              kEnhancementSwitchSize.width, kEnhancementSwitchSize.height};
  const double textX = left + kEnhancementHeaderPadding;
  l.headerText = {textX, headerLine + (headerLineHeight - kEnhancementHeaderTextHeight) / 2, toggleX - textX,
                  kEnhancementHeaderTextHeight};
  y += headerHeight + kEnhancementSectionSpacing;

  // (220 − 12) / 7 ≈ 29.71 points per column. The columns start at 20 and touch, with no gap
  // between them.
  const double sliderWidth = (kRecordingRowWidth - 2 * kSliderRowPadding) / 7;
  for (std::size_t i = 0; i < l.sliders.size(); ++i)
    l.sliders[i] = {left + kSliderRowPadding + sliderWidth * static_cast<double>(i), y, sliderWidth,
                    kSliderColumnHeight};
  y += kSliderColumnHeight + kEnhancementSectionSpacing;

  const double resetWidth = resetTextWidth + 2 * kResetHorizontalPadding;
  const double rowLeft = left + kPresetRowPadding, rowRight = right - kPresetRowPadding;
  // Reset is pinned to the preset row's right edge at 224, and the pop-up takes what remains from
  // 24, less 6 points. With a 30-point text: Reset is 46 wide at x 178, and the pop-up is 148
  // wide. The max with 0 stops the width from turning negative when Reset is wide.
  l.reset = {rowRight - resetWidth, y + (presetLine - resetHeight) / 2, resetWidth, resetHeight};
  l.popUp = {rowLeft, y + (presetLine - kPresetPopUpHeight) / 2,
             std::max(0.0, l.reset.x - kPresetRowSpacing - rowLeft), kPresetPopUpHeight};
  return l;
}

double enhancementControlsOpacity(bool isEnabled) { return isEnabled ? 1.0 : kDimmedControlsOpacity; }

}  // namespace cw
