// MovieFileRecorder: the MovieRecorder over movie writers. arm() and finish() post to the
// processing queue; there the first video frame after arm() gives the camera's pixel size,
// and the writer is made and started at it on the setup queue (H.264 at width x height x 6 bits
// a second and the target rate, AAC 44100 Hz mono at 128000 bits a second), since opening the
// encoders can take longer than a frame period. The frames that come meanwhile are held (at
// most kFramesHeldDuringSetup, the newest) with the sound after the first of them; once the
// writer is ready they are appended in order with their own times, the first of them starting
// the movie's time line, and every later frame and microphone buffer is appended while the
// writer takes more. A writer that fails is reported at the next frame or buffer. finish()
// takes no more frames, waits (kSoundTailWait at most) for the sound up to the last frame's
// end, which a busy machine delivers after the frames, then marks the inputs finished and lets the writer finish (after the setup, should one still
// run); the recording's callbacks say how it ended. A recording that keeps nothing (no frame
// written, a writer that failed before anything of the movie played) leaves no file.
//
//   FfmpegMovieWriterMaker writers;
//   SerialQueue writerSetup("com.cuewright.movieWriterSetup");
//   MovieFileRecorder recorder(processingQueue, writerSetup, writers);
//   RecordingModel model({..., recorder, ...});
//
// arm() and finish() on the main thread; the rest on the processing queue; the writers are
// made on the setup queue, whose work must end (run or be dropped) before `writers` or the
// processing queue goes.
// Posted work holds the recorder's state weakly.
#pragma once

#include <cstddef>
#include <memory>

#include "app/capture/recording/MovieRecorder.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/MovieWriter.h"

namespace cw {

class MovieFileRecorder final : public MovieRecorder {
 public:
  static constexpr int kAudioSampleRate = 44100;  // frames per second
  static constexpr int kAudioChannels = 1;
  static constexpr int kAudioBitRate = 128000;     // bits per second
  static constexpr int kBitsPerPixelSecond = 6;    // video: width x height x this, bits per second
  // Held while the writer is set up: 0.13 s at 60 fps, as many as the writer's queue takes.
  static constexpr std::size_t kFramesHeldDuringSetup = 8;
  static constexpr std::size_t kAudioBuffersHeldDuringSetup = 32;  // 0.68 s of 1024 frames at 48 kHz
  // How long a finished recording waits for the sound captured up to its last frame's end.
  static constexpr Duration kSoundTailWait = std::chrono::milliseconds(250);
  static constexpr const char* kStartFailedText = "Failed to start writing";
  // When a failed writer gives no description of its own.
  static constexpr const char* kWriteFailedText = "The movie could not be written";
  static constexpr const char* kFinishFailedText = "The movie could not be finished";

  // The H.264 settings of a recording at this size and rate (the rate truncated to a whole
  // number, kept within 1...240 when it is not). Pure.
  [[nodiscard]] static MovieVideoSettings videoSettings(int width, int height, double targetFPS);

  MovieFileRecorder(Scheduler& processingQueue, Scheduler& setupQueue, MovieWriterMaker& writers);
  ~MovieFileRecorder() override;
  MovieFileRecorder(const MovieFileRecorder&) = delete;
  MovieFileRecorder& operator=(const MovieFileRecorder&) = delete;

  // A recording still armed or writing is finished first, so it is not lost.
  void arm(std::filesystem::path temporaryFile, RecordingCallbacks callbacks) override;
  void finish() override;

  [[nodiscard]] bool isWritingFrames() const override;
  void writeVideoFrame(const PixelBufferRef& frame, int cameraWidth, int cameraHeight, HostTime time) override;
  void writeAudio(const AudioSampleBufferRef& buffer) override;

 private:
  struct Recording;
  struct State;
  Scheduler& processing_;
  std::shared_ptr<State> state_;
};

}  // namespace cw
