// RecordingModelFrameSource: the recording model's current frame as a preview source. Every
// change the recording model publishes counts, as the preview redraws on any of them. It tells
// the model the size its view shows the picture at, so that the camera need deliver no more.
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
  explicit RecordingModelFrameSource(RecordingModel& model) : model_(model), preview_(model.addPreview()) {}
  ~RecordingModelFrameSource() override { model_.removePreview(preview_); }
  RecordingModelFrameSource(const RecordingModelFrameSource&) = delete;
  RecordingModelFrameSource& operator=(const RecordingModelFrameSource&) = delete;

  [[nodiscard]] CameraImageRef currentFrame() const override { return model_.currentFrame()(); }
  [[nodiscard]] Publisher<Unit> changes() const override { return model_.objectWillChange(); }
  void showsPictureAt(FrameSize shown) const override { model_.setPreviewSize(preview_, shown); }

 private:
  RecordingModel& model_;
  const int preview_;
};

}  // namespace cw
