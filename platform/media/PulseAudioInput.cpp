#include "platform/media/PulseAudioInput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/Log.h"

namespace cw {

namespace {

const Logger& audioLog() {
  static const Logger logger(kAppLogSubsystem, "AudioInput");
  return logger;
}

struct SourceInfo {
  std::string name;
  std::string description;
  pa_sample_spec spec{};
  pa_channel_map map{};
  bool isMonitor = false;
};

// One connection to the server on a threaded main loop. Every member but open() and
// close() is used with the loop's lock held.
class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }

  // Empty on success, else the reason.
  std::string open(const PulseAudioInput::Options& options) {
    timeoutUsec_ = pa_usec_t(std::clamp(options.timeoutSeconds, 0.01, 600.0) * 1e6);
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return "cannot create the main loop";
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, options.applicationName.c_str());
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "production");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), options.applicationName.c_str(), props);
    pa_proplist_free(props);
    if (!context_) return "cannot create a context";
    pa_context_set_state_callback(context_, &Connection::signal, this);
    if (pa_threaded_mainloop_start(loop_) < 0) return "cannot start the main loop";

    Lock lock(*this);
    const char* server = options.server.empty() ? nullptr : options.server.c_str();
    if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return errorText();
    const bool settled = waitFor([this] {
      const pa_context_state_t s = pa_context_get_state(context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!settled) return "no answer from the server";
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) return errorText();
    return "";
  }

  void close() {
    if (loop_) {
      pa_threaded_mainloop_lock(loop_);
      if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
      }
      pa_threaded_mainloop_unlock(loop_);
      pa_threaded_mainloop_stop(loop_);
      pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
    }
  }

  class Lock {
   public:
    explicit Lock(Connection& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // Waits until `done` holds or the time-out passes; false on time-out.
  bool waitFor(const std::function<bool()>& done) {
    bool timedOut = false;
    struct Timer {
      Connection* self;
      bool* timedOut;
    } timer{this, &timedOut};
    pa_time_event* event = pa_context_rttime_new(
        context_, pa_rtclock_now() + timeoutUsec_,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
          auto* t = static_cast<Timer*>(userdata);
          *t->timedOut = true;
          pa_threaded_mainloop_signal(t->self->loop_, 0);
        },
        &timer);
    while (!done() && !timedOut) pa_threaded_mainloop_wait(loop_);
    if (event) pa_threaded_mainloop_get_api(loop_)->time_free(event);
    return !timedOut || done();
  }

  // Runs an operation to its end; false when it failed or timed out.
  bool complete(pa_operation* op) {
    if (!op) return false;
    const bool ok = waitFor([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    if (!ok) pa_operation_cancel(op);
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return ok && done;
  }

  std::optional<SourceInfo> source(const std::string& name) {
    Query query{this, {}};
    if (!complete(pa_context_get_source_info_by_name(context_, name.c_str(), &Connection::collectSource, &query)))
      return std::nullopt;
    if (query.found.empty()) return std::nullopt;
    return query.found.front();
  }

  std::vector<SourceInfo> sources() {
    Query query{this, {}};
    if (!complete(pa_context_get_source_info_list(context_, &Connection::collectSource, &query))) return {};
    return query.found;
  }

  std::string defaultSourceName() {
    struct ServerQuery {
      Connection* self;
      std::string name;
    } query{this, {}};
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* userdata) {
          auto* q = static_cast<ServerQuery*>(userdata);
          if (info && info->default_source_name) q->name = info->default_source_name;
          pa_threaded_mainloop_signal(q->self->loop_, 0);
        },
        &query);
    if (!complete(op)) return "";
    return query.name;
  }

  [[nodiscard]] std::string errorText() const { return pa_strerror(pa_context_errno(context_)); }
  [[nodiscard]] int errorCode() const { return pa_context_errno(context_); }
  [[nodiscard]] pa_context* context() const { return context_; }
  [[nodiscard]] pa_threaded_mainloop* loop() const { return loop_; }

  static void signal(pa_context*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<Connection*>(userdata)->loop_, 0);
  }

 private:
  struct Query {
    Connection* self;
    std::vector<SourceInfo> found;
  };
  static void collectSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* q = static_cast<Query*>(userdata);
    if (eol == 0 && info) {
      SourceInfo s;
      s.name = info->name ? info->name : "";
      s.description = info->description ? info->description : s.name;
      s.spec = info->sample_spec;
      s.map = info->channel_map;
      s.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
      q->found.push_back(std::move(s));
    }
    if (eol != 0) pa_threaded_mainloop_signal(q->self->loop_, 0);
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_usec_t timeoutUsec_ = 5'000'000;
};

}  // namespace

struct PulseAudioInput::Impl {
  Options options;
  std::unique_ptr<Connection> connection;
  pa_stream* stream = nullptr;

  // Touched on the PulseAudio thread only, while recording.
  BufferHandler handler;
  unsigned channels = 0;
  double rate = 0;
  std::vector<float> pending;      // frames waiting to fill a buffer
  std::uint64_t framesIn = 0;      // frames received, holes included; pending ends here
  std::uint64_t framesOut = 0;     // frames handed on; pending starts here
  std::uint64_t framesAdded = 0;   // our own silence after stalls, not in the server's count
  bool anchored = false;           // times known; until then frames wait in pending
  double anchorTime = 0;           // monotonic seconds of frame anchorFrame's capture
  std::uint64_t anchorFrame = 0;

  // With the lock held; empty on success, else the reason (and the status in `code`).
  std::string record(const SourceInfo& source, int& code);
  void closeStream();
  void onReadable(std::size_t bytes);
  // When frame framesIn was captured, on the monotonic clock; none before the server's first
  // timing answer.
  [[nodiscard]] std::optional<double> capturedTimeOfNextFrame();
  // One question about the stream's timing at a time.
  void askForTiming();
  bool timingAsked = false;
  void anchorAt(double captured);
  void deliverFrames(const float* data, std::size_t frames);
  void deliverSilence(std::size_t frames);
  void handOnFullBuffers();
  [[nodiscard]] double timeOfFrame(std::uint64_t frame) const {
    return anchorTime + (double(frame) - double(anchorFrame)) / rate;
  }
};

PulseAudioInput::PulseAudioInput(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

PulseAudioInput::~PulseAudioInput() { stop(); }

std::vector<AudioDevice> PulseAudioInput::devices() const {
  Connection connection;
  if (std::string error = connection.open(impl_->options); !error.empty()) {
    audioLog().error("PulseAudio connection failed: " + error);
    return {};
  }
  Connection::Lock lock(connection);
  std::vector<AudioDevice> list;
  for (const SourceInfo& s : connection.sources())
    if (!s.isMonitor) list.push_back(AudioDevice{s.name, s.description});
  return list;
}

bool PulseAudioInput::refusesAccess() const {
  Connection connection;
  if (connection.open(impl_->options).empty()) return false;
  return connection.context() && connection.errorCode() == PA_ERR_ACCESS;
}

AudioInputStart PulseAudioInput::start(const std::string& preferredDeviceId, BufferHandler handler) {
  stop();
  AudioInputStart result;
  auto connection = std::make_unique<Connection>();
  if (std::string error = connection->open(impl_->options); !error.empty()) {
    audioLog().error("PulseAudio connection failed: " + error);
    result.error = error;
    return result;
  }

  std::string error;
  {
    Connection::Lock lock(*connection);
    impl_->connection = std::move(connection);
    Connection& c = *impl_->connection;
    impl_->handler = std::move(handler);

    std::optional<SourceInfo> preferred;
    if (!preferredDeviceId.empty()) {
      preferred = c.source(preferredDeviceId);
      result.device = preferred ? AudioDeviceChoice::preferred : AudioDeviceChoice::notFound;
    }
    if (preferred) {
      int code = 0;
      error = impl_->record(*preferred, code);
      if (!error.empty()) {
        result.device = AudioDeviceChoice::setFailed;
        result.deviceStatus = code;
        preferred.reset();
      }
    }
    if (!preferred) {
      const std::string name = c.defaultSourceName();
      std::optional<SourceInfo> fallback = name.empty() ? std::nullopt : c.source(name);
      if (!fallback) {
        error = name.empty() ? "the server has no default source" : "the default source is gone";
      } else {
        int code = 0;
        error = impl_->record(*fallback, code);
        result.format = AudioFormat{double(fallback->spec.rate), fallback->spec.channels};
      }
    } else {
      result.format = AudioFormat{double(preferred->spec.rate), preferred->spec.channels};
    }
  }
  if (!error.empty()) {
    audioLog().error("PulseAudio recording failed: " + error);
    result.error = error;
    stop();
  }
  return result;
}

std::string PulseAudioInput::Impl::record(const SourceInfo& source, int& code) {
  Connection& c = *connection;
  closeStream();
  if (source.spec.rate == 0 || source.spec.channels == 0) {
    code = PA_ERR_NOTSUPPORTED;
    return "the source has no usable format";
  }
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, source.spec.rate, source.spec.channels};
  stream = pa_stream_new(c.context(), options.streamName.c_str(), &spec, &source.map);
  if (!stream) {
    code = c.errorCode();
    return c.errorText();
  }
  channels = spec.channels;
  rate = spec.rate;
  pending.clear();
  framesIn = 0;
  framesOut = 0;
  framesAdded = 0;
  anchored = false;
  timingAsked = false;

  pa_stream_set_state_callback(
      stream, [](pa_stream*, void* userdata) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0); },
      c.loop());
  pa_stream_set_read_callback(
      stream, [](pa_stream*, std::size_t bytes, void* userdata) { static_cast<Impl*>(userdata)->onReadable(bytes); },
      this);
  const std::uint32_t fragment = std::uint32_t(kFramesPerBuffer * pa_frame_size(&spec));
  const pa_buffer_attr attr{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), fragment};
  // No interpolated timing: it runs on through a source's stall as if frames came.
  if (pa_stream_connect_record(stream, source.name.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
    code = c.errorCode();
    std::string reason = c.errorText();
    closeStream();
    return reason;
  }
  const bool settled = c.waitFor([this] {
    const pa_stream_state_t s = pa_stream_get_state(stream);
    return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
  });
  if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY) {
    code = settled ? c.errorCode() : PA_ERR_TIMEOUT;
    std::string reason = settled ? c.errorText() : "no answer from the server";
    closeStream();
    return reason;
  }
  return "";
}

void PulseAudioInput::Impl::closeStream() {
  if (!stream) return;
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_disconnect(stream);
  pa_stream_unref(stream);
  stream = nullptr;
}

namespace {

// The clock of hostTimeNow(): steady_clock is CLOCK_MONOTONIC here.
double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::optional<double> PulseAudioInput::Impl::capturedTimeOfNextFrame() {
  askForTiming();
  const pa_timing_info* timing = pa_stream_get_timing_info(stream);
  if (!timing || timing->write_index_corrupt || timing->write_index < 0) return std::nullopt;
  // The server's last word: the frame it would write next into the stream was being captured
  // `source_usec` before `timestamp` (the wall clock, turned into monotonic time here). The
  // frames from there to the one at hand follow by count; asked again at every read, that
  // answer is at most a read or two old, so a stall since shows up at once.
  const double wallNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const double monotonicNow = monotonicSeconds();
  const double stamp = double(timing->timestamp.tv_sec) + double(timing->timestamp.tv_usec) / 1e6;
  const double serverFrameTime = stamp - (wallNow - monotonicNow) - double(timing->source_usec) / 1e6;
  const double serverFrame = double(timing->write_index) / (sizeof(float) * channels);
  return serverFrameTime + (double(framesIn - framesAdded) - serverFrame) / rate;
}

void PulseAudioInput::Impl::askForTiming() {
  if (timingAsked || !stream) return;
  pa_operation* op = pa_stream_update_timing_info(
      stream, [](pa_stream*, int, void* userdata) { static_cast<Impl*>(userdata)->timingAsked = false; }, this);
  if (!op) return;
  timingAsked = true;
  pa_operation_unref(op);
}

void PulseAudioInput::Impl::anchorAt(double captured) {
  anchored = true;
  anchorTime = captured;
  anchorFrame = framesIn;
}

void PulseAudioInput::Impl::onReadable(std::size_t) {
  while (stream && pa_stream_readable_size(stream) > 0) {
    const std::size_t queued = pa_stream_readable_size(stream);
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
    const std::size_t frameBytes = sizeof(float) * channels;
    const std::size_t frames = bytes / frameBytes;
    if (data) {
      std::optional<double> captured = capturedTimeOfNextFrame();
      if (!captured && !anchored && framesIn >= std::uint64_t(kMaxFramesUntimedSeconds * rate)) {
        // No timing from the server for long: the newest frame queued counts as just captured.
        captured = monotonicSeconds() - double(queued) / double(frameBytes) / rate;
      }
      if (captured) {
        // Every frame queued was captured before now: a busy server's late answer can place
        // them later than that, never earlier.
        const std::size_t queuedFrames = queued / frameBytes;
        const double latest = monotonicSeconds() - double(queuedFrames ? queuedFrames - 1 : 0) / rate;
        captured = std::min(*captured, latest);
      }
      if (!captured) {
        // Kept until the server's timing places them (the first frames come in a burst).
      } else if (!anchored) {
        anchorAt(*captured);
      } else if (const double parting = *captured - timeOfFrame(framesIn); std::abs(parting) > kReanchorSeconds) {
        // A stall: the frames before it make a whole buffer with silence up to the stall's
        // length, so they keep their own times; the rest of the gap is left to the reader.
        if (parting > kStallSeconds && !pending.empty()) {
          const std::size_t room = kFramesPerBuffer - pending.size() / channels;
          const std::size_t filler = std::min(room, std::size_t(parting * rate));
          deliverSilence(filler);
          framesAdded += filler;
        }
        anchorAt(*captured);
      }
      deliverFrames(static_cast<const float*>(data), frames);
    } else {
      // A hole: the server lost audio. It becomes silence, so later frames keep their place.
      deliverSilence(frames);
    }
    pa_stream_drop(stream);
  }
}

void PulseAudioInput::Impl::deliverFrames(const float* data, std::size_t frames) {
  pending.insert(pending.end(), data, data + frames * channels);
  framesIn += frames;
  handOnFullBuffers();
}

void PulseAudioInput::Impl::deliverSilence(std::size_t frames) {
  // Up to a buffer at a time, so a long hole never takes much memory.
  while (frames > 0) {
    const std::size_t room = kFramesPerBuffer - (pending.size() / channels) % kFramesPerBuffer;
    const std::size_t n = std::min(frames, room);
    pending.insert(pending.end(), n * channels, 0.0f);
    framesIn += n;
    frames -= n;
    handOnFullBuffers();
  }
}

void PulseAudioInput::Impl::handOnFullBuffers() {
  if (!anchored) return;
  const std::size_t want = kFramesPerBuffer * channels;
  std::size_t used = 0;
  while (pending.size() - used >= want) {
    AudioBuffer buffer;
    buffer.samples = std::span<const float>(pending).subspan(used, want);
    buffer.frameCount = kFramesPerBuffer;
    buffer.channelCount = channels;
    buffer.sampleRate = rate;
    buffer.audioTime = timeOfFrame(framesOut);
    if (handler) handler(buffer);
    framesOut += kFramesPerBuffer;
    used += want;
  }
  pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(used));
}

void PulseAudioInput::stop() {
  if (!impl_->connection) return;
  {
    Connection::Lock lock(*impl_->connection);
    impl_->closeStream();
  }
  impl_->connection.reset();
  impl_->handler = nullptr;
}

}  // namespace cw
