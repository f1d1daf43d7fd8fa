#include "app/capture/recording/MovieFileRecorder.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <system_error>

namespace cw {

namespace {

// The file of a recording that keeps nothing.
void removeFile(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

// What the setup queue hands back to the processing queue.
struct WriterSetup {
  std::unique_ptr<MovieWriter> writer;
  std::string error;
};

// Keeps at most `limit`, the newest: should the setup outlast them, the movie starts later
// rather than with a hole after its first moments.
template <typename T>
void holdNewest(std::deque<T>& held, T item, std::size_t limit) {
  held.push_back(std::move(item));
  while (held.size() > limit) held.pop_front();
}

}  // namespace

// One armed recording. Processing queue only; the setup work sees only its file and settings.
struct MovieFileRecorder::Recording {
  enum class Stage {
    waitingForFrame,  // armed; the first frame gives the size
    settingUp,        // the writer is being made on the setup queue; frames are held meanwhile
    writing,          // the writer takes frames
    failed,           // no writer could be made or started
  };
  struct HeldFrame {
    PixelBufferRef frame;
    HostTime time = 0;
  };

  Recording(std::filesystem::path f, RecordingCallbacks c) : file(std::move(f)), callbacks(std::move(c)) {}

  std::filesystem::path file;
  RecordingCallbacks callbacks;
  Stage stage = Stage::waitingForFrame;
  std::unique_ptr<MovieWriter> writer;
  bool sessionStarted = false;
  bool failureReported = false;
  // finish() came while the writer was being set up: the end waits for the setup.
  bool finishRequested = false;
  std::deque<HeldFrame> heldVideo;
  std::deque<AudioSampleBufferRef> heldAudio;
  // What the movie holds so far, for the sound still on its way at the stop.
  HostTime framePeriod = 0;
  HostTime lastFrameTime = 0;
  bool soundAppended = false;
  HostTime soundEnd = 0;
  std::shared_ptr<WorkItem> soundTailDeadline;

  // The writer has failed while writing: said once, so the recording stops now.
  [[nodiscard]] bool writerHasFailed();
  void appendVideo(const PixelBufferRef& frame, HostTime time);
  void appendAudio(const AudioSampleBufferRef& buffer);
  // Where the movie's picture ends: one frame period after its last frame.
  [[nodiscard]] HostTime pictureEnd() const { return lastFrameTime + framePeriod; }
  // The sound reaches the end of the last frame (or there is none to wait for).
  [[nodiscard]] bool soundReachesThePictureEnd() const;
  void setupFinished(WriterSetup made);
  void end();
};

// Processing queue only.
struct MovieFileRecorder::State : std::enable_shared_from_this<State> {
  State(Scheduler& p, Scheduler& s, MovieWriterMaker& w) : processing(p), setup(s), writers(w) {}

  Scheduler& processing;
  Scheduler& setup;
  MovieWriterMaker& writers;
  std::shared_ptr<Recording> current;  // armed and not yet finished
  // Finished, waiting for the sound captured before the stop, which comes later than the
  // pictures on a busy machine.
  std::vector<std::shared_ptr<Recording>> waitingForSound;
  bool isWritingFrames = false;

  void startSetup(int width, int height);
  void finishRecording();
  void endWaitingForSound(const std::shared_ptr<Recording>& r);
};

MovieVideoSettings MovieFileRecorder::videoSettings(int width, int height, double targetFPS) {
  constexpr double kMinRate = 1, kMaxRate = 240;
  double rate = std::trunc(targetFPS);
  if (!(rate >= kMinRate)) rate = std::isnan(rate) ? 30 : kMinRate;
  if (rate > kMaxRate) rate = kMaxRate;
  return {width, height, std::int64_t(width) * height * kBitsPerPixelSecond, static_cast<int>(rate)};
}

MovieFileRecorder::MovieFileRecorder(Scheduler& processingQueue, Scheduler& setupQueue, MovieWriterMaker& writers)
    : processing_(processingQueue), state_(std::make_shared<State>(processingQueue, setupQueue, writers)) {}

MovieFileRecorder::~MovieFileRecorder() = default;

void MovieFileRecorder::arm(std::filesystem::path temporaryFile, RecordingCallbacks callbacks) {
  processing_.post([weak = std::weak_ptr<State>(state_), file = std::move(temporaryFile),
                    callbacks = std::move(callbacks)]() mutable {
    auto s = weak.lock();
    if (!s) return;
    if (s->isWritingFrames) s->finishRecording();
    s->current = std::make_shared<Recording>(std::move(file), std::move(callbacks));
    s->isWritingFrames = true;
  });
}

void MovieFileRecorder::finish() {
  processing_.post([weak = std::weak_ptr<State>(state_)] {
    if (auto s = weak.lock()) s->finishRecording();
  });
}

bool MovieFileRecorder::isWritingFrames() const { return state_->isWritingFrames; }

void MovieFileRecorder::State::startSetup(int width, int height) {
  const std::shared_ptr<Recording> r = current;
  r->stage = Recording::Stage::settingUp;
  const double fps = r->callbacks.targetFPS ? r->callbacks.targetFPS() : 30;
  const MovieVideoSettings video = videoSettings(width, height, fps);
  r->framePeriod = HostTime(1e9 / video.expectedFrameRate);
  // Opening the encoders takes longer than a frame period at high rates: done on the setup
  // queue, so the processing queue keeps taking the camera's frames meanwhile.
  setup.post([weak = weak_from_this(), &writers = writers, &processing = processing, r, file = r->file,
              video] {
    if (weak.expired()) return;
    auto made = std::make_shared<WriterSetup>();
    made->writer = writers.make(file, made->error);
    if (made->writer) {
      made->writer->addVideoInput(video);
      made->writer->addAudioInput({kAudioSampleRate, kAudioChannels, kAudioBitRate});
      if (!made->writer->startWriting()) {
        const std::string why = made->writer->errorDescription();
        made->writer.reset();
        made->error = why.empty() ? kStartFailedText : why;
      }
    }
    // The file holds no recording: nothing of it is worth keeping.
    if (!made->writer) removeFile(file);
    processing.post([weak, r, made] {
      if (weak.expired()) {
        made->writer.reset();
        removeFile(r->file);
        return;
      }
      r->setupFinished(std::move(*made));
    });
  });
}

void MovieFileRecorder::Recording::setupFinished(WriterSetup made) {
  if (!made.writer) {
    stage = Stage::failed;
    heldVideo.clear();
    heldAudio.clear();
    if (finishRequested) {
      // Stopped already: the end says why, so that no later recording is stopped for it.
      if (callbacks.ended) callbacks.ended({RecordingEnd::Kind::writerFailed, {}, made.error});
      callbacks = {};
    } else if (callbacks.writerFailed) {
      callbacks.writerFailed(made.error);
    }
    return;
  }
  writer = std::move(made.writer);
  stage = Stage::writing;
  // In the order they came, with their own times; the new writer's queue takes them at once.
  std::deque<HeldFrame> frames = std::move(heldVideo);
  std::deque<AudioSampleBufferRef> sound = std::move(heldAudio);
  heldVideo.clear();
  heldAudio.clear();
  for (const HeldFrame& f : frames) appendVideo(f.frame, f.time);
  for (const AudioSampleBufferRef& b : sound) appendAudio(b);
  if (finishRequested) end();
}

bool MovieFileRecorder::Recording::writerHasFailed() {
  if (!writer || writer->status() != MovieWriterStatus::failed) return false;
  if (!failureReported) {
    failureReported = true;
    const std::string why = writer->errorDescription();
    if (callbacks.writerFailed) callbacks.writerFailed(why.empty() ? kWriteFailedText : why);
  }
  return true;
}

void MovieFileRecorder::Recording::appendVideo(const PixelBufferRef& frame, HostTime time) {
  if (writerHasFailed()) return;
  if (!writer || writer->status() != MovieWriterStatus::writing || !writer->isReadyForMoreMediaData(MovieTrack::video))
    return;
  if (!sessionStarted) {
    writer->startSession(time);
    sessionStarted = true;
  }
  // The shared picture itself: the writer converts it and, should the camera's size have
  // changed, scales it to the size the movie began with.
  writer->appendVideo(frame, time);
  lastFrameTime = time;
}

void MovieFileRecorder::Recording::appendAudio(const AudioSampleBufferRef& buffer) {
  if (writerHasFailed()) return;
  if (!sessionStarted || !writer || writer->status() != MovieWriterStatus::writing ||
      !writer->isReadyForMoreMediaData(MovieTrack::audio))
    return;
  writer->appendAudio(AudioSamples{buffer->samples, buffer->channelCount, buffer->sampleRate, buffer->hostTime});
  if (buffer->sampleRate > 0) {
    soundAppended = true;
    soundEnd = std::max(soundEnd, buffer->hostTime + HostTime(double(buffer->frameCount) * 1e9 / buffer->sampleRate));
  }
}

bool MovieFileRecorder::Recording::soundReachesThePictureEnd() const {
  // Half a microphone buffer short is in step; a movie without sound, or whose writer failed,
  // waits for none.
  constexpr HostTime kSlack = 10'000'000;
  if (!soundAppended || !writer || writer->status() != MovieWriterStatus::writing) return true;
  return soundEnd + kSlack >= pictureEnd();
}

void MovieFileRecorder::writeVideoFrame(const PixelBufferRef& frame, int cameraWidth, int cameraHeight,
                                        HostTime time) {
  State& s = *state_;
  if (!s.isWritingFrames || !frame || !s.current) return;
  Recording& r = *s.current;
  switch (r.stage) {
    case Recording::Stage::waitingForFrame:
      // This frame gives the size and is left out; the movie starts with the next one.
      s.startSetup(cameraWidth, cameraHeight);
      return;
    case Recording::Stage::settingUp:
      holdNewest(r.heldVideo, Recording::HeldFrame{frame, time}, kFramesHeldDuringSetup);
      return;
    case Recording::Stage::writing: r.appendVideo(frame, time); return;
    case Recording::Stage::failed: return;
  }
}

void MovieFileRecorder::writeAudio(const AudioSampleBufferRef& buffer) {
  State& s = *state_;
  if (!buffer) return;
  for (std::size_t i = 0; i < s.waitingForSound.size();) {
    const std::shared_ptr<Recording> r = s.waitingForSound[i];
    // Sound captured after the picture's end is not the movie's, and says the rest has come.
    const bool afterThePicture = buffer->hostTime >= r->pictureEnd();
    if (!afterThePicture) r->appendAudio(buffer);
    if (afterThePicture || r->soundReachesThePictureEnd()) {
      s.endWaitingForSound(r);
    } else {
      ++i;
    }
  }
  if (!s.isWritingFrames || !s.current) return;
  Recording& r = *s.current;
  if (r.stage == Recording::Stage::writing) {
    r.appendAudio(buffer);
  } else if (r.stage == Recording::Stage::settingUp && !r.heldVideo.empty()) {
    // Sound from the movie's first frame on; earlier sound is left out as without a setup.
    holdNewest(r.heldAudio, buffer, kAudioBuffersHeldDuringSetup);
  }
}

void MovieFileRecorder::State::finishRecording() {
  isWritingFrames = false;
  std::shared_ptr<Recording> r = std::move(current);
  current.reset();
  if (!r) return;
  if (r->stage == Recording::Stage::settingUp) {
    // The setup's result ends it: what was held by then is still written.
    r->finishRequested = true;
    return;
  }
  if (r->stage == Recording::Stage::writing && !r->soundReachesThePictureEnd()) {
    // The microphone's buffers reach this queue after the camera's frames: the sound captured
    // up to the last frame's end is still taken, for a bounded time.
    r->soundTailDeadline = processing.postAfter(kSoundTailWait, [weak = weak_from_this(), wr = std::weak_ptr(r)] {
      auto s = weak.lock();
      auto rec = wr.lock();
      if (s && rec) s->endWaitingForSound(rec);
    });
    waitingForSound.push_back(std::move(r));
    return;
  }
  r->end();
}

void MovieFileRecorder::State::endWaitingForSound(const std::shared_ptr<Recording>& r) {
  const auto at = std::find(waitingForSound.begin(), waitingForSound.end(), r);
  if (at == waitingForSound.end()) return;
  const std::shared_ptr<Recording> ending = *at;
  waitingForSound.erase(at);
  if (ending->soundTailDeadline) ending->soundTailDeadline->cancel();
  ending->end();
}

void MovieFileRecorder::Recording::end() {
  RecordingCallbacks done = std::move(callbacks);
  callbacks = {};
  if (stage == Stage::waitingForFrame) {
    removeFile(file);
    if (done.ended) done.ended({RecordingEnd::Kind::noPicture, {}, std::nullopt});
    return;
  }
  if (!writer) {
    if (done.ended) done.ended({RecordingEnd::Kind::writerFailed, {}, std::nullopt});
    return;
  }
  if (!sessionStarted) {
    // Only the frame that set the writer up came: a movie without a frame is no recording.
    writer.reset();
    removeFile(file);
    if (done.ended) done.ended({RecordingEnd::Kind::noPicture, {}, std::nullopt});
    return;
  }
  writer->markAsFinished(MovieTrack::video);
  writer->markAsFinished(MovieTrack::audio);
  std::shared_ptr<MovieWriter> finishing = std::move(writer);
  sessionStarted = false;
  // The completion holds the writer until it has run; it runs on the writer's thread.
  MovieWriter* raw = finishing.get();
  raw->finishWriting([finishing = std::move(finishing), url = file, ended = std::move(done.ended)]() mutable {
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
