// MovieRecorder: the movie writer's side of a recording. The model arms it with the file and
// the recording's callbacks and later finishes it (main thread); in between, the frame path
// feeds it every enhanced camera frame and every microphone buffer on the processing queue
// ("com.cuewright.videoProcessing"). The writer is set up at the first video frame after
// arm(); its time line starts at the next one. A writer that fails says so at once (the model
// then stops the recording), and what it wrote before the failure is kept when it plays.
// MovieFileRecorder is the implementation over a MovieWriter; tests use a fake.
//
//   recorder.arm(tmp / "cuewright_2025-03-07_14-05-09.mov", callbacks);   // main
//   recorder.writeVideoFrame(enhanced, 1920, 1080, frame->hostTime());    // processing queue
//   recorder.finish();                                                    // main
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/media/AudioSampleBuffer.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

// How a recording ended, as the finish step found it.
struct RecordingEnd {
  enum class Kind {
    noPicture,     // stopped before a camera frame was written: no file exists
    writerFailed,  // the writer could not be made or started, or kept nothing: no file exists
    finished,      // the movie is at `file`; with `error`, the part written before the failure
  };
  Kind kind = Kind::noPicture;
  std::filesystem::path file;
  std::optional<std::string> error;  // the writer's description when it failed while writing or finishing
};

struct RecordingCallbacks {
  // The writer could not be created or did not start, or failed while writing; the text to
  // show. Called once at most, on the processing queue.
  std::function<void(std::string description)> writerFailed;
  // The end of the recording, once per arm(); on the processing queue or the writer's thread.
  std::function<void(RecordingEnd end)> ended;
  // The frame rate the writer is set up for (thread-safe; read once per recording).
  std::function<double()> targetFPS;
};

class MovieRecorder {
 public:
  virtual ~MovieRecorder() = default;

  // ---- Main thread; never block ----
  // Hands the temporary file (new, or the empty one reserved for it) and the callbacks to the
  // processing queue and starts taking frames. A recording that keeps nothing removes it.
  virtual void arm(std::filesystem::path temporaryFile, RecordingCallbacks callbacks) = 0;
  // Stops taking frames and finishes the file on the processing queue.
  virtual void finish() = 0;

  // ---- Processing queue; never block ----
  // Frames are to be written (between arm and finish).
  [[nodiscard]] virtual bool isWritingFrames() const = 0;
  // One enhanced frame, with the camera's own pixel size and the frame's capture time.
  virtual void writeVideoFrame(const PixelBufferRef& frame, int cameraWidth, int cameraHeight, HostTime time) = 0;
  // One microphone buffer; dropped until the movie's time line has started.
  virtual void writeAudio(const AudioSampleBufferRef& buffer) = 0;
};

}  // namespace cw
