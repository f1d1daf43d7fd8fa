// FakeMovieWriter: a MovieWriter that records what it is given, for the recording logic.
// Set `failStartWith` to make startWriting() fail (on the maker: every writer's), `ready` to
// refuse data; failWhileWriting() fails it as a full disk would. finishWriting() keeps the
// completion for the test to run (runCompletion()), or runs it at once when `completeAtOnce`;
// `playable` is what hasPlayableFile() then says. FakeMovieWriterMaker hands out writers and
// keeps a pointer to each.
//
//   FakeMovieWriterMaker maker;
//   maker.failCreateWith = "disk full";
//   ... maker.writers.back()->appendedVideo.size() ...
//
// One thread; never blocks.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MovieWriter.h"

namespace cw::test {

class FakeMovieWriter final : public MovieWriter {
 public:
  struct VideoAppend {
    int width, height;
    HostTime time;
  };
  struct AudioAppend {
    std::size_t frames;
    double sampleRate;
    HostTime time;
  };

  explicit FakeMovieWriter(std::filesystem::path path) : path(std::move(path)) {}

  [[nodiscard]] MovieWriterStatus status() const override { return status_; }
  [[nodiscard]] std::string errorDescription() const override { return error_; }
  bool addVideoInput(const MovieVideoSettings& s) override {
    if (video) return false;
    video = s;
    pool_ = std::make_unique<PixelBufferPool>(s.width, s.height);
    return true;
  }
  bool addAudioInput(const MovieAudioSettings& s) override {
    if (audio) return false;
    audio = s;
    return true;
  }
  bool startWriting() override {
    if (failStartWith) {
      status_ = MovieWriterStatus::failed;
      error_ = *failStartWith;
      return false;
    }
    status_ = MovieWriterStatus::writing;
    return true;
  }
  void startSession(HostTime t) override {
    if (!sessionStart) sessionStart = t;
  }
  [[nodiscard]] bool isReadyForMoreMediaData(MovieTrack track) const override {
    return ready && status_ == MovieWriterStatus::writing &&
           !(track == MovieTrack::video ? videoFinished : audioFinished);
  }
  [[nodiscard]] PixelBufferPool* pixelBufferPool() override { return pool_.get(); }
  bool appendVideo(PixelBufferRef frame, HostTime time) override {
    if (!frame || !isReadyForMoreMediaData(MovieTrack::video)) return false;
    appendedVideo.push_back({frame->width(), frame->height(), time});
    return true;
  }
  bool appendAudio(AudioSamples s) override {
    if (!isReadyForMoreMediaData(MovieTrack::audio)) return false;
    appendedAudio.push_back({s.frameCount(), s.sampleRate, s.hostTime});
    return true;
  }
  void markAsFinished(MovieTrack track) override {
    (track == MovieTrack::video ? videoFinished : audioFinished) = true;
  }
  void finishWriting(std::function<void()> completion) override {
    finishCalled = true;
    completion_ = std::move(completion);
    if (completeAtOnce) runCompletion();
  }

  [[nodiscard]] bool hasPlayableFile() const override { return playable; }

  // A failure while writing: failed at once, with `error`; nothing more is taken.
  void failWhileWriting(std::string error) {
    status_ = MovieWriterStatus::failed;
    error_ = std::move(error);
  }
  // Ends the finish as the real writer would: completed, or failed with `error`.
  void runCompletion(std::optional<std::string> error = std::nullopt) {
    if (error) {
      status_ = MovieWriterStatus::failed;
      error_ = *error;
    } else if (status_ == MovieWriterStatus::writing) {
      status_ = MovieWriterStatus::completed;
    }
    if (auto done = std::move(completion_)) done();
  }

  std::filesystem::path path;
  std::optional<MovieVideoSettings> video;
  std::optional<MovieAudioSettings> audio;
  std::optional<HostTime> sessionStart;
  std::vector<VideoAppend> appendedVideo;
  std::vector<AudioAppend> appendedAudio;
  std::optional<std::string> failStartWith;
  bool ready = true;
  bool completeAtOnce = false;
  bool videoFinished = false;
  bool audioFinished = false;
  bool finishCalled = false;
  bool playable = true;

 private:
  MovieWriterStatus status_ = MovieWriterStatus::unknown;
  std::string error_;
  std::unique_ptr<PixelBufferPool> pool_;
  std::function<void()> completion_;
};

class FakeMovieWriterMaker final : public MovieWriterMaker {
 public:
  [[nodiscard]] std::unique_ptr<MovieWriter> make(const std::filesystem::path& path, std::string& error) override {
    if (failCreateWith) {
      error = *failCreateWith;
      return nullptr;
    }
    auto w = std::make_unique<FakeMovieWriter>(path);
    w->completeAtOnce = completeAtOnce;
    w->failStartWith = failStartWith;
    writers.push_back(w.get());
    return w;
  }

  std::optional<std::string> failCreateWith;
  std::optional<std::string> failStartWith;  // each writer's startWriting() fails with it
  bool completeAtOnce = false;
  std::vector<FakeMovieWriter*> writers;  // not owned: valid while the writer lives
};

}  // namespace cw::test
