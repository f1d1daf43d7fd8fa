// RecordingTabLook: the recording tab's decisions over the recording model's published
// values: which block the access status gives, which device rows show, the frame-rate
// picker's entries, selection and writer, and the last-recording line.
//
//   switch (recordingBlock(model.permissionStatus()())) { case RecordingBlock::deniedBanner: ... }
//   writeFrameRate("60", model.targetFPS()(), [&](double v) { model.setTargetFPS(v); });
//
// Pure; any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/capture/RecordingModel.h"
#include "app/capture/devices/CaptureDevice.h"

namespace cw {

inline constexpr const char* kRecordingTabTitle = "Recording";
inline constexpr const char* kRecordingTabSubtitle = "Camera, microphone, and quality settings.";
inline constexpr const char* kRecordingAccessNote =
    "Camera and microphone are requested when you first expand the preview, enable virtual camera, or start "
    "recording.";
inline constexpr const char* kRecordingDeniedTitle = "Camera or microphone access denied.";
// No per-application consent exists here: access fails when the devices cannot be opened.
inline constexpr const char* kRecordingDeniedHelp =
    "Make sure your user may open the camera and the microphone (for example, is in the \u201cvideo\u201d and "
    "\u201caudio\u201d groups), then start cuewright again.";
inline constexpr const char* kChooseFolderTitle = "Choose Folder\u2026";
inline constexpr const char* kOpenFolderTitle = "Open in File Manager";
inline constexpr const char* kResetFolderTitle = "Reset";
inline constexpr const char* kShowRecordingTitle = "Show in File Manager";
inline constexpr const char* kLastRecordingTitle = "Last Recording";

enum class RecordingBlock {
  noteAndSections,  // unknown: the note, then the three sections
  deniedBanner,     // denied: the banner alone
  sections,         // granted
};
[[nodiscard]] RecordingBlock recordingBlock(RecordingModel::PermissionStatus status);

// The "Camera" row (with its divider) shows only with a real camera; "Microphone" with one.
[[nodiscard]] inline bool showsCameraRow(const std::vector<CaptureDevice>& realCameras) { return !realCameras.empty(); }
[[nodiscard]] inline bool showsMicrophoneRow(const std::vector<CaptureDevice>& mics) { return !mics.empty(); }

struct PickerEntry {
  std::string label;
  std::string tag;
  friend bool operator==(const PickerEntry&, const PickerEntry&) = default;
};

// Each device by its name, tagged with its unique identifier, in order.
[[nodiscard]] std::vector<PickerEntry> deviceEntries(const std::vector<CaptureDevice>& devices);
// The four quality presets: label and id.
[[nodiscard]] std::vector<PickerEntry> qualityEntries();

// A rate's whole-number part as decimal digits ("30" for 30.0 and 29.97); none for a rate
// that is not finite or not within 0..1,000,000, so no integer conversion ever sees it.
[[nodiscard]] std::optional<std::string> frameRateTag(double fps);
// "24 fps", ... one per rate of `availableFPS` that has a tag, in order. Empty: no row.
[[nodiscard]] std::vector<PickerEntry> frameRateEntries(const std::vector<double>& availableFPS);
// The picker's selection for `targetFPS`; none shows no selection.
[[nodiscard]] inline std::optional<std::string> frameRateSelection(double targetFPS) { return frameRateTag(targetFPS); }
// Writes a chosen text: the number when the whole text is a finite decimal, else the current
// value again. `set` runs exactly once either way (the preference is written and the rate
// applied again).
void writeFrameRate(std::string_view text, double current, const std::function<void(double)>& set);

enum class LastRecordingKind { fileName, error, none };
struct LastRecordingLine {
  LastRecordingKind kind = LastRecordingKind::none;
  std::string text;  // the file name; "Error: " + the error; "None yet"
  friend bool operator==(const LastRecordingLine&, const LastRecordingLine&) = default;
};
// A saved file first, then an error, else "None yet".
[[nodiscard]] LastRecordingLine lastRecordingLine(const std::optional<std::filesystem::path>& lastSaved,
                                                  const std::optional<std::string>& lastError);
// The "Show in File Manager" button.
[[nodiscard]] inline bool showsRevealButton(const std::optional<std::filesystem::path>& lastSaved) {
  return lastSaved.has_value();
}

}  // namespace cw
