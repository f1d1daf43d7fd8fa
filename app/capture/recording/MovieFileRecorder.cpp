#include "app/capture/recording/MovieFileRecorder.h"

#include <cmath>
#include <system_error>

namespace cw {

// Processing queue only.
struct MovieFileRecorder::State {
  explicit State(MovieWriterMaker& w) : writers(w) {}

  MovieWriterMaker& writers;
  std::optional<std::filesystem::path> pendingRecordingURL;
  std::optional<std::filesystem::path> currentRecordingURL;
  bool isWritingFrames = false;
  std::unique_ptr<MovieWriter> writer;
  bool isWriterSessionStarted = false;
  int framesWrittenSinceSetup = 0;
  bool failureReported = false;
  RecordingCallbacks callbacks;

  void setupWriter(int width, int height);
  // The writer has failed while writing: said once, so the recording stops now.
  [[nodiscard]] bool writerHasFailed();
  void finishRecording();
};

namespace {

// The file of a recording that keeps nothing.
void removeFile(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

}  // namespace

MovieVideoSettings MovieFileRecorder::videoSettings(int width, int height, double targetFPS) {
  constexpr double kMinRate = 1, kMaxRate = 240;
  double rate = std::trunc(targetFPS);
  if (!(rate >= kMinRate)) rate = std::isnan(rate) ? 30 : kMinRate;
  if (rate > kMaxRate) rate = kMaxRate;
  return {width, height, std::int64_t(width) * height * kBitsPerPixelSecond, static_cast<int>(rate)};
}

MovieFileRecorder::MovieFileRecorder(Scheduler& processingQueue, MovieWriterMaker& writers)
    : processing_(processingQueue), state_(std::make_shared<State>(writers)) {}

MovieFileRecorder::~MovieFileRecorder() = default;

void MovieFileRecorder::arm(std::filesystem::path temporaryFile, RecordingCallbacks callbacks) {
  processing_.post([weak = std::weak_ptr<State>(state_), file = std::move(temporaryFile),
                    callbacks = std::move(callbacks)]() mutable {
    auto s = weak.lock();
    if (!s) return;
    if (s->isWritingFrames) s->finishRecording();
    s->callbacks = std::move(callbacks);
    s->pendingRecordingURL = std::move(file);
    s->isWritingFrames = true;
  });
}

void MovieFileRecorder::finish() {
  processing_.post([weak = std::weak_ptr<State>(state_)] {
    if (auto s = weak.lock()) s->finishRecording();
  });
}

bool MovieFileRecorder::isWritingFrames() const { return state_->isWritingFrames; }

void MovieFileRecorder::State::setupWriter(int width, int height) {
  if (!pendingRecordingURL) return;
  const std::filesystem::path url = std::move(*pendingRecordingURL);
  pendingRecordingURL.reset();
  currentRecordingURL = url;

  std::string error;
  std::unique_ptr<MovieWriter> w = writers.make(url, error);
  if (!w) {
    removeFile(url);
    if (callbacks.writerFailed) callbacks.writerFailed(error);
    return;
  }
  const double fps = callbacks.targetFPS ? callbacks.targetFPS() : 30;
  w->addVideoInput(videoSettings(width, height, fps));
  w->addAudioInput({kAudioSampleRate, kAudioChannels, kAudioBitRate});
  if (!w->startWriting()) {
    const std::string why = w->errorDescription();
    w.reset();
    // The file holds no recording: nothing of it is worth keeping.
    removeFile(url);
    if (callbacks.writerFailed) callbacks.writerFailed(why.empty() ? kStartFailedText : why);
    return;
  }
  writer = std::move(w);
  isWriterSessionStarted = false;
  framesWrittenSinceSetup = 0;
  failureReported = false;
}

bool MovieFileRecorder::State::writerHasFailed() {
  if (!writer || writer->status() != MovieWriterStatus::failed) return false;
  if (!failureReported) {
    failureReported = true;
    const std::string why = writer->errorDescription();
    if (callbacks.writerFailed) callbacks.writerFailed(why.empty() ? kWriteFailedText : why);
  }
  return true;
}

void MovieFileRecorder::writeVideoFrame(const PixelBufferRef& frame, int cameraWidth, int cameraHeight,
                                        HostTime time) {
  State& s = *state_;
  if (!s.isWritingFrames || !frame) return;
  if (s.pendingRecordingURL) s.setupWriter(cameraWidth, cameraHeight);
  if (s.writerHasFailed()) return;
  if (!s.writer || s.writer->status() != MovieWriterStatus::writing ||
      !s.writer->isReadyForMoreMediaData(MovieTrack::video))
    return;
  // The frame that found the writer ready first (normally the one that set it up) is left out.
  if (++s.framesWrittenSinceSetup < 2) return;
  if (!s.isWriterSessionStarted) {
    s.writer->startSession(time);
    s.isWriterSessionStarted = true;
  }
  // The shared picture itself: the writer converts it and, should the camera's size have
  // changed, scales it to the size the movie began with.
  s.writer->appendVideo(frame, time);
}

void MovieFileRecorder::writeAudio(const AudioSampleBufferRef& buffer) {
  State& s = *state_;
  if (!buffer || !s.isWritingFrames || s.writerHasFailed()) return;
  if (!s.isWriterSessionStarted || !s.writer ||
      s.writer->status() != MovieWriterStatus::writing || !s.writer->isReadyForMoreMediaData(MovieTrack::audio))
    return;
  s.writer->appendAudio(AudioSamples{buffer->samples, buffer->channelCount, buffer->sampleRate, buffer->hostTime});
}

void MovieFileRecorder::State::finishRecording() {
  isWritingFrames = false;
  RecordingCallbacks done = std::move(callbacks);
  callbacks = {};
  if (pendingRecordingURL) {
    removeFile(*pendingRecordingURL);
    pendingRecordingURL.reset();
    if (done.ended) done.ended({RecordingEnd::Kind::noPicture, {}, std::nullopt});
    return;
  }
  if (!writer || !currentRecordingURL) {
    currentRecordingURL.reset();
    if (done.ended) done.ended({RecordingEnd::Kind::writerFailed, {}, std::nullopt});
    return;
  }
  const std::filesystem::path url = std::move(*currentRecordingURL);
  currentRecordingURL.reset();
  if (!isWriterSessionStarted) {
    // Only the frame that set the writer up came: a movie without a frame is no recording.
    writer.reset();
    removeFile(url);
    if (done.ended) done.ended({RecordingEnd::Kind::noPicture, {}, std::nullopt});
    return;
  }
  writer->markAsFinished(MovieTrack::video);
  writer->markAsFinished(MovieTrack::audio);
  std::shared_ptr<MovieWriter> finishing = std::move(writer);
  isWriterSessionStarted = false;
  // The completion holds the writer until it has run; it runs on the writer's thread.
  MovieWriter* raw = finishing.get();
  raw->finishWriting([finishing = std::move(finishing), url, ended = std::move(done.ended)]() mutable {
    RecordingEnd end{RecordingEnd::Kind::finished, url, std::nullopt};
    if (finishing->status() != MovieWriterStatus::completed) {
      const std::string why = finishing->errorDescription();
      end.error = why.empty() ? std::string(kFinishFailedText) : why;
      if (!finishing->hasPlayableFile()) {
        // Nothing of it plays: no dead file is left behind.
        removeFile(url);
        end.kind = RecordingEnd::Kind::writerFailed;
        end.file.clear();
      }
    }
    if (ended) ended(std::move(end));
  });
}

}  // namespace cw
