// AudioInput: a capture device that delivers float buffers of about kFramesPerBuffer frames
// on a thread of its own. Implementations: PulseAudio for the app, WavFileAudioInput for tests.
// Device ids are the backend's stable names (PulseAudio source names), the same strings that
// recording lists.
//
//   AudioInputStart r = input.start(preferredId, [](const AudioBuffer& b) { ... });
//   if (r.started()) ... else if (!r.format) ... else log(r.error);
//   input.stop();
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/AudioBuffer.h"

namespace cw {

struct AudioDevice {
  std::string id;    // stable identifier, passed back to start()
  std::string name;  // for display
  friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

struct AudioFormat {
  double sampleRate = 0;  // frames per second
  unsigned channelCount = 0;
  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// Which device a start ended up on.
enum class AudioDeviceChoice {
  current,    // no preferred id was given: the current default device
  preferred,  // the preferred device
  notFound,   // no device has the preferred id: the default device instead
  setFailed,  // the preferred device exists but could not be opened: the default device instead
};

struct AudioInputStart {
  AudioDeviceChoice device = AudioDeviceChoice::current;
  int deviceStatus = 0;               // the backend's status code when device is setFailed
  std::optional<AudioFormat> format;  // the buffers' format; none: no usable format, nothing runs
  std::string error;                  // not empty: capture failed to start, nothing runs

  [[nodiscard]] bool started() const { return format.has_value() && error.empty(); }
};

class AudioInput {
 public:
  static constexpr std::size_t kFramesPerBuffer = 1024;
  // Runs on the input's own thread, one buffer at a time.
  using BufferHandler = std::function<void(const AudioBuffer&)>;

  virtual ~AudioInput() = default;

  // Main thread; blocks while the device opens. Stops a running capture first. An empty
  // preferred id means the current default device. When the result is started(), buffers
  // flow to `handler` until stop().
  virtual AudioInputStart start(const std::string& preferredDeviceId, BufferHandler handler) = 0;
  // Main thread; blocks until the handler has returned for the last time. Does nothing when
  // not running.
  virtual void stop() = 0;
  // Main thread; may block briefly while the backend is asked.
  [[nodiscard]] virtual std::vector<AudioDevice> devices() const = 0;
};

}  // namespace cw
