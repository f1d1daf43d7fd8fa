// RecordingPanelActions: what the recording panel's controls do to the models: expand and
// collapse, the eyeline and virtual-camera switches, the record button, and the reset of the
// enhancement settings.
//
//   toggleRecordingPanelExpanded(recording);   // closes the full preview first
//   openFullPreview(recording);                // from the eyeline picture
//   auto pending = performRecordButtonAction(recording, center, mainQueue);
//   resetEnhancements(enhancement);            // neutral values, preset none, enhancement off
//
// Main thread only.
#pragma once

#include <memory>

namespace cw {

class CameraEnhancementModel;
class NotificationCenter;
class RecordingModel;
class Scheduler;
class TeleprompterModel;
class WorkItem;

// "navigateToTab" follows "showCueWrightSettings" this much later, once the window is open.
inline constexpr double kRecordingTabDelaySeconds = 0.15;

// Showing no enhancement section (collapsed, or expanded under the full preview): the full
// preview closes (its setter lets the session stop when idle), then the panel expands.
// Showing the section: collapses, unless a recording runs.
void toggleRecordingPanelExpanded(RecordingModel& recording);
// A double-click on the eyeline picture: the full-size preview opens (the recording panel
// shrinks to its toolbar). The eyeline's camera session is already running, and the preview
// keeps it running until it closes, even when the eyeline goes off meanwhile.
void openFullPreview(RecordingModel& recording);
// Inverts the eyeline through its setter, which stores it and sets the top fade.
void toggleEyeline(TeleprompterModel& teleprompter);
// Inverts the virtual camera through its setter, which updates the session.
void toggleVirtualCamera(RecordingModel& recording);

// Without access: posts "showCueWrightSettings" at once and "navigateToTab" with "Recording"
// 0.15 s later on `mainQueue`, and records nothing; returns that pending step, which its owner
// cancels when it goes away. With access: stops a running recording or starts one; returns
// none. `center` must outlive the pending step unless it is cancelled.
std::shared_ptr<WorkItem> performRecordButtonAction(RecordingModel& recording, NotificationCenter& center,
                                                    Scheduler& mainQueue);

// In this order, each through its storing setter: enhancement off, the seven values neutral,
// the preset none; the whole run marked as applying a preset, so no value turns the preset
// into custom and setting none applies nothing.
void resetEnhancements(CameraEnhancementModel& enhancement);

}  // namespace cw
