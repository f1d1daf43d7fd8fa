// RecordingActions: what keyboard shortcuts and MIDI notes need of the recording model, so the
// command routing runs against a fake. The application wires the real RecordingModel in
// through RecordingModelActions (app/delegate).
//
//   if (recording.isRecording()) recording.stopRecording(); else recording.startRecording();
//   recording.setVirtualCameraEnabled(!recording.virtualCameraEnabled());
//
// Main thread only.
#pragma once

namespace cw {

class RecordingActions {
 public:
  virtual ~RecordingActions() = default;

  [[nodiscard]] virtual bool isRecording() const = 0;
  // Checks the folder and access itself; the caller looks at no outcome.
  virtual void startRecording() = 0;
  // Does nothing while not recording.
  virtual void stopRecording() = 0;

  [[nodiscard]] virtual bool virtualCameraEnabled() const = 0;
  // The assignment also brings the capture session in line with the flag.
  virtual void setVirtualCameraEnabled(bool enabled) = 0;
};

}  // namespace cw
