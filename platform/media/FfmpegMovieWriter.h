// FfmpegMovieWriter: the MovieWriter over FFmpeg: a QuickTime file ("mov" muxer) with H.264
// (libx264 itself, at a quantiser a frame that holds the asked bit rate; High profile, yuv420p,
// BT.709 tags, no B-frames, time base 1/90000) and AAC (FFmpeg's encoder, LC). Frames are
// converted from BGRA (BT.709, video range), frames of another size scaled to the input's;
// audio goes through libswresample and a FIFO into whole encoder frames. Encoding and writing run on one worker thread behind
// bounded queues: when the encoder falls behind, isReadyForMoreMediaData() turns false and
// appends are dropped, never queued without bound. The movie is fragmented: a header without
// samples, then a fragment from each key frame on (every 2 s), each on disk before the next is
// made, so a full disk, a crash or a kill leaves every fragment before it playable; a failure
// cuts the file back to its last whole fragment (or removes it when there is none) and makes
// the status failed at once. The file is new or the empty one reserved for it (mode 0600,
// never through a link) and synced to disk before the completion runs.
//
//   std::string error;
//   auto writer = FfmpegMovieWriter::create(path, error);
//   if (!writer) report(error);
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/MovieWriter.h"

namespace cw {

class FfmpegMovieWriter final : public MovieWriter {
 public:
  struct Options {
    std::size_t videoQueueCapacity = 8;   // frames waiting for the encoder
    std::size_t audioQueueCapacity = 64;  // blocks waiting for the encoder
    int encoderThreads = 0;               // x264's threads; 0 lets it choose
    std::string preset;                   // x264's preset in place of presetFor's (benchmarks)
  };

  // The name x264's own threads carry (the writer's thread is "cw-movie-writer").
  static constexpr const char* kEncoderThreadName = "cw-x264";

  // The x264 preset for this size and rate: the fastest within 0.5 dB PSNR of "veryfast" at the
  // recorder's bit rate, which measures as "ultrafast" at every size and rate up to 1920x1080
  // at 60 fps (bench/encoder_presets). Pure.
  [[nodiscard]] static const char* presetFor(int width, int height, int framesPerSecond);

  // Creates the file or takes the empty one of this user there; null with `error` set when it
  // cannot (it holds something, the folder is missing).
  // Any thread; blocks while the file is created.
  [[nodiscard]] static std::unique_ptr<FfmpegMovieWriter> create(const std::filesystem::path& path,
                                                                 std::string& error, Options options);
  [[nodiscard]] static std::unique_ptr<FfmpegMovieWriter> create(const std::filesystem::path& path,
                                                                 std::string& error) {
    return create(path, error, Options{});
  }
  // Stops the worker; a movie not finished is left as written so far, status cancelled.
  ~FfmpegMovieWriter() override;
  FfmpegMovieWriter(const FfmpegMovieWriter&) = delete;
  FfmpegMovieWriter& operator=(const FfmpegMovieWriter&) = delete;

  [[nodiscard]] MovieWriterStatus status() const override;
  [[nodiscard]] std::string errorDescription() const override;
  bool addVideoInput(const MovieVideoSettings& settings) override;
  bool addAudioInput(const MovieAudioSettings& settings) override;
  bool startWriting() override;
  void startSession(HostTime sourceTime) override;
  [[nodiscard]] bool isReadyForMoreMediaData(MovieTrack track) const override;
  [[nodiscard]] PixelBufferPool* pixelBufferPool() override;
  bool appendVideo(PixelBufferRef frame, HostTime time) override;
  bool appendAudio(AudioSamples samples) override;
  void markAsFinished(MovieTrack track) override;
  void finishWriting(std::function<void()> completion) override;
  [[nodiscard]] bool hasPlayableFile() const override;

  // Counts for tests and benchmarks. Any thread.
  [[nodiscard]] std::uint64_t videoFramesEncoded() const;
  [[nodiscard]] std::uint64_t videoFramesDropped() const;  // queue full or time not increasing
  [[nodiscard]] std::uint64_t audioBlocksDropped() const;

 private:
  struct Impl;
  explicit FfmpegMovieWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class FfmpegMovieWriterMaker final : public MovieWriterMaker {
 public:
  explicit FfmpegMovieWriterMaker(FfmpegMovieWriter::Options options = {}) : options_(options) {}
  [[nodiscard]] std::unique_ptr<MovieWriter> make(const std::filesystem::path& path, std::string& error) override {
    return FfmpegMovieWriter::create(path, error, options_);
  }

 private:
  FfmpegMovieWriter::Options options_;
};

}  // namespace cw
