// MovieWriter: writes one QuickTime movie from BGRA frames and PCM audio stamped with host
// times. Its life: add the inputs, startWriting(), startSession() at the first frame's time,
// append while an input is ready for more data, mark the inputs finished, finishWriting().
// Appends only queue the work; encoding and writing run on the writer's own thread, and an
// input that is not ready drops what it is given rather than backing up.
//
//   auto writer = maker.make(tmp / "cuewright_2025-03-07_14-05-09.mov", error);
//   writer->addVideoInput({1920, 1080, 1920 * 1080 * 6, 30});
//   writer->addAudioInput({});
//   if (!writer->startWriting()) fail(writer->errorDescription());
//   writer->startSession(frame->hostTime());
//   if (writer->isReadyForMoreMediaData(MovieTrack::video)) writer->appendVideo(frame, frame->hostTime());
//   writer->finishWriting([] { /* on the writer's thread */ });
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/AudioSamples.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

enum class MovieWriterStatus { unknown, writing, completed, failed, cancelled };
enum class MovieTrack { video, audio };

struct MovieVideoSettings {
  int width = 0;
  int height = 0;
  std::int64_t averageBitRate = 0;  // bits per second
  int expectedFrameRate = 30;       // frames per second
};

struct MovieAudioSettings {
  int sampleRate = 44100;   // frames per second
  int channelCount = 1;
  int bitRate = 128000;     // bits per second
};

class MovieWriter {
 public:
  virtual ~MovieWriter() = default;

  // Any thread; never blocks.
  [[nodiscard]] virtual MovieWriterStatus status() const = 0;
  // Why the status is failed; empty otherwise. Any thread; never blocks.
  [[nodiscard]] virtual std::string errorDescription() const = 0;

  // Before startWriting() only; false when refused (one of each, valid settings). One thread.
  virtual bool addVideoInput(const MovieVideoSettings& settings) = 0;
  virtual bool addAudioInput(const MovieAudioSettings& settings) = 0;
  // Opens the encoders and writes the header; the status becomes writing, or failed with a
  // description. One thread; blocks while the encoders open.
  virtual bool startWriting() = 0;
  // Media time 0 of the movie; earlier media is not written. Once; one thread; never blocks.
  virtual void startSession(HostTime sourceTime) = 0;

  // The input takes more data now: writing, not finished, its queue not full. Any thread.
  [[nodiscard]] virtual bool isReadyForMoreMediaData(MovieTrack track) const = 0;
  // BGRA buffers of the video size, for frames to be appended. Null before the video input.
  [[nodiscard]] virtual PixelBufferPool* pixelBufferPool() = 0;
  // Queue one frame (any size: scaled to the input's) or one audio block; false when dropped.
  // One thread; never blocks.
  virtual bool appendVideo(PixelBufferRef frame, HostTime time) = 0;
  virtual bool appendAudio(AudioSamples samples) = 0;
  // No more data for the input. One thread; never blocks.
  virtual void markAsFinished(MovieTrack track) = 0;
  // Writes what is queued, flushes the encoders and closes the file; `completion` then runs
  // once, on a thread of the writer's choosing, with status() completed or failed. One thread;
  // never blocks.
  virtual void finishWriting(std::function<void()> completion) = 0;
  // Once the completion has run: the file holds a movie that plays, the whole one when
  // completed; after a failure, what was written before it (the file is removed when nothing
  // of it would play). Any thread; never blocks.
  [[nodiscard]] virtual bool hasPlayableFile() const = 0;
};

// Creates writers; the FFmpeg one in the app, a fake in tests.
class MovieWriterMaker {
 public:
  virtual ~MovieWriterMaker() = default;
  // A writer of a new file at `path`, or of the empty file reserved there for it (never one
  // that holds something), or null with `error` set.
  // Any thread; blocks while the file is created.
  [[nodiscard]] virtual std::unique_ptr<MovieWriter> make(const std::filesystem::path& path, std::string& error) = 0;
};

}  // namespace cw
