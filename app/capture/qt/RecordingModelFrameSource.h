// RecordingModelFrameSource: the recording model's current frame as a preview source. Every
// change the recording model publishes counts, as the preview redraws on any of them.
//
//   RecordingModelFrameSource source(recordingModel);   // the model outlives the source
//
// Main thread only.
#pragma once

#include "app/capture/RecordingModel.h"
#include "app/capture/qt/PreviewFrameSource.h"

namespace cw {

class RecordingModelFrameSource final : public PreviewFrameSource {
 public:
  explicit RecordingModelFrameSource(const RecordingModel& model) : model_(model) {}

  [[nodiscard]] CameraImageRef currentFrame() const override { return model_.currentFrame()(); }
  [[nodiscard]] Publisher<Unit> changes() const override { return model_.objectWillChange(); }

 private:
  const RecordingModel& model_;
};

}  // namespace cw
