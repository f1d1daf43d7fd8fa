// PreviewFrameSource: what the camera previews draw: the latest processed camera frame, if
// any, and a stream that fires whenever the source publishes a change. The recording model
// is the source in the application (RecordingModelFrameSource); tests offer their own frames.
//
//   RecordingModelFrameSource source(recordingModel);
//   CameraPreviewView preview(&source);
//
// Main thread only.
#pragma once

#include "app/capture/devices/CameraImage.h"
#include "platform/foundation/Observable.h"
#include "platform/media/CameraFormat.h"

namespace cw {

class PreviewFrameSource {
 public:
  virtual ~PreviewFrameSource() = default;
  // None while the camera delivers nothing.
  [[nodiscard]] virtual CameraImageRef currentFrame() const = 0;
  // Fires before each change of the source; readers look again one turn later or at their
  // next paint.
  [[nodiscard]] virtual Publisher<Unit> changes() const = 0;
  // The size in device pixels the view shows the picture at (aspect filled), as it paints;
  // 0 x 0 when it shows none. A source may then serve smaller frames; by default it ignores it.
  virtual void showsPictureAt(FrameSize) const {}
};

}  // namespace cw
