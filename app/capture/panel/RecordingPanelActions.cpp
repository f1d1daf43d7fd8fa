/*
 * Turns the recording panel's control presses into calls on the recording, teleprompter and
 * enhancement models. Each toggle reads the model's current value through its getter and writes
 * the new value back through the matching setter. The record button first maps permission and
 * recording state to one of three cases through recordButtonAction. Only the settings case
 * schedules a delayed step, and the caller keeps its handle.
 */
#include "app/capture/panel/RecordingPanelActions.h"

#include <string>

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/panel/RecordingPanelLook.h"
#include "app/delegate/SettingsRequests.h"
#include "app/model/TeleprompterModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"

namespace cw {

void toggleRecordingPanelExpanded(RecordingModel& recording) {
  // Expanded under the full preview, the panel is only a toolbar: the chevron expands it.
  if (recording.isExpanded()() && !recording.isFullPreviewShowing()()) {
    // While recording, the click is ignored and the panel stays expanded.
    if (recording.isRecording()()) return;
    recording.setIsExpanded(false);
    return;
  }
  // The preview is closed before expanding so that the section shows afterwards: expanded with the
  // preview showing becomes expanded with the preview closed.
  if (recording.isFullPreviewShowing()()) recording.setIsFullPreviewShowing(false);
  recording.setIsExpanded(true);
}

void openFullPreview(RecordingModel& recording) {
  if (!recording.isFullPreviewShowing()()) recording.setIsFullPreviewShowing(true);
}

void toggleEyeline(TeleprompterModel& teleprompter) { teleprompter.setEyelineEnabled(!teleprompter.eyelineEnabled()()); }

void toggleVirtualCamera(RecordingModel& recording) {
  recording.setVirtualCameraEnabled(!recording.virtualCameraEnabled()());
}

std::shared_ptr<WorkItem> performRecordButtonAction(RecordingModel& recording, NotificationCenter& center,
                                                    Scheduler& mainQueue) {
  switch (recordButtonAction(recording.permissionStatus()(), recording.isRecording()())) {
    case RecordButtonAction::openRecordingSettings:
      center.post(kShowSettingsNotification);
      // Only `center` is captured, and the tab name becomes a std::string when the step runs.
      // Changes to `recording` before then do not affect the step.
      return mainQueue.postAfter(durationFromSeconds(kRecordingTabDelaySeconds), [&center] {
        center.post(kNavigateToTabNotification, std::string(kRecordingTabRawValue));
      });
    case RecordButtonAction::stopRecording: recording.stopRecording(); return nullptr;
    case RecordButtonAction::startRecording: recording.startRecording(); return nullptr;
  }
  // Reached only for a value outside the three enum cases.
  return nullptr;
}

void resetEnhancements(CameraEnhancementModel& enhancement) {
  // The flag is set before the first setter and cleared only after the preset, so every write in
  // between sees it set.
  enhancement.setIsApplyingPreset(true);
  enhancement.setIsEnabled(false);
  const EnhancementValues neutral;
  enhancement.setBrightness(neutral.brightness);
  enhancement.setContrast(neutral.contrast);
  enhancement.setSaturation(neutral.saturation);
  enhancement.setTemperature(neutral.temperature);
  enhancement.setSkinSmoothing(neutral.skinSmoothing);
  enhancement.setSharpening(neutral.sharpening);
  enhancement.setVignette(neutral.vignette);
  enhancement.setPreset(CameraPreset::none);
  enhancement.setIsApplyingPreset(false);
}

}  // namespace cw
