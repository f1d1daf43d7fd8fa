// MovieRecorder: the movie writer's side of a recording, run on the processing queue
// ("com.cuewright.videoProcessing"): the writer is set up at the first video frame after
// arm(), fed by the frame path and finished by finish(). The FFmpeg implementation comes with
// recording to movie files; tests use a fake.
//
//   recorder.arm(tmp / "cuewright_2025-03-07_14-05-09.mov");
//   ...
//   recorder.finish();   // ends with RecordingModel::releaseRecordingFolderAccess on main
#pragma once

#include <filesystem>

namespace cw {

class MovieRecorder {
 public:
  virtual ~MovieRecorder() = default;
  // Hands the temporary file to the processing queue and starts taking frames.
  // Main thread; never blocks.
  virtual void arm(std::filesystem::path temporaryFile) = 0;
  // Stops taking frames and finishes the file on the processing queue.
  // Main thread; never blocks.
  virtual void finish() = 0;
};

}  // namespace cw
