/*
 * Plays a decoded WAV file to a handler on a thread of its own. start joins any earlier thread,
 * decodes the whole file at once, then starts a thread that slices the samples into buffers,
 * optionally sleeps until each one is due, and stamps each with its audio time. stop sets a flag
 * the loop checks and joins the thread. The thread sets finished_ under the mutex as it ends,
 * which is what waitUntilFinished waits on.
 */
#include "platform/media/WavFileAudioInput.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/media/WavFile.h"

namespace cw {

WavFileAudioInput::WavFileAudioInput(std::string path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {}

WavFileAudioInput::~WavFileAudioInput() { stop(); }

std::vector<AudioDevice> WavFileAudioInput::devices() const {
  return {AudioDevice{options_.deviceId, std::filesystem::path(path_).filename().string()}};
}

AudioInputStart WavFileAudioInput::start(const std::string& preferredDeviceId, BufferHandler handler) {
  // Joins any earlier thread before thread_ is reassigned, since assigning to a joinable
  // std::thread terminates the program.
  stop();
  AudioInputStart result;
  if (!preferredDeviceId.empty())
    result.device = preferredDeviceId == options_.deviceId ? AudioDeviceChoice::preferred : AudioDeviceChoice::notFound;

  WavReadResult read = readWavFile(path_);
  if (!read.file) {
    // Only an unreadable file sets an error and an empty format; any other decode failure returns
    // with both left as default-constructed.
    if (read.error->kind == WavErrorKind::unreadable) {
      result.format = AudioFormat{};
      result.error = read.error->message;
    }
    return result;
  }
  auto file = std::make_shared<const WavFile>(std::move(*read.file));
  result.format = AudioFormat{file->sampleRate, file->channelCount};

  stopRequested_.store(false);
  delivered_.store(0);
  {
    std::lock_guard lock(mutex_);
    finished_ = false;
  }
  thread_ = std::thread([this, file, handler = std::move(handler)] {
    const std::size_t frames = file->frameCount();
    const unsigned channels = file->channelCount;
    const auto began = std::chrono::steady_clock::now();
    // With kFramesPerBuffer of 480 at 48000 Hz, the origin lies 10 ms before the thread began.
    const double origin =
        options_.hostClock ? std::chrono::duration<double>(began.time_since_epoch()).count() -
                                 double(kFramesPerBuffer) / file->sampleRate
                           : options_.audioTimeOrigin;
    for (std::size_t first = 0; first < frames && !stopRequested_.load(std::memory_order_acquire);
         first += kFramesPerBuffer) {
      // For example, 1000 frames at 480 a buffer give buffers of 480, 480 and 40.
      const std::size_t count = std::min(kFramesPerBuffer, frames - first);
      const double offset = double(first) / file->sampleRate;
      // Sleeps to a time measured from the start, not from the last wake, so lateness does not add
      // up.
      if (options_.pacing == Pacing::realTime)
        std::this_thread::sleep_until(began + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(offset)));
      AudioBuffer buffer;
      // Points into the file without copying; the lambda's copy of the shared_ptr keeps the file
      // alive.
      buffer.samples = std::span<const float>(file->samples).subspan(first * channels, count * channels);
      buffer.frameCount = count;
      buffer.channelCount = channels;
      buffer.sampleRate = file->sampleRate;
      buffer.audioTime = origin + offset;
      if (handler) handler(buffer);
      delivered_.fetch_add(1, std::memory_order_acq_rel);
    }
    // Also reached after a stop, so waitUntilFinished returns then too.
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedChanged_.notify_all();
  });
  return result;
}

void WavFileAudioInput::stop() {
  stopRequested_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

void WavFileAudioInput::waitUntilFinished() {
  std::unique_lock lock(mutex_);
  finishedChanged_.wait(lock, [this] { return finished_; });
}

}  // namespace cw
