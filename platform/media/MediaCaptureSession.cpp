/*
 * Keeps the configured inputs, outputs and preset under one mutex in a shared State, and brings
 * the live devices in line with them in settle(). settle runs after each change made outside a
 * begin/commit pair, at the outermost commit, and at startRunning. It first picks the camera's
 * active format for the preset; only while running does it replace the streaming camera and
 * microphone when the configured ones differ from the live ones. Device callbacks hold State
 * weakly and look up the current outputs under the mutex for each frame or buffer, so outputs can
 * change while streaming. stopRunning closes both devices.
 */
#include "platform/media/MediaCaptureSession.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/media/CameraPresets.h"

namespace cw {

namespace {

const Logger& sessionLog() {
  static const Logger log(kAppLogSubsystem, "Camera");
  return log;
}

}  // namespace

struct MediaCaptureSession::State {
  mutable std::mutex mutex;  // inputs, outputs and the preset; the device threads read outputs
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs;
  std::vector<std::shared_ptr<CaptureOutput>> outputs;
  CaptureSessionPreset preset = CaptureSessionPreset::high;

  // What streams now; touched on the session's thread only.
  std::shared_ptr<CameraDevice> liveCamera;
  std::shared_ptr<MicrophoneDevice> liveMicrophone;
  std::unique_ptr<AudioInput> audioInput;

  // Copies the matching outputs under the lock and returns them, so delivery runs without the
  // mutex held; the cast takes a video output to be a VideoDataOutput and an audio output to be an
  // AudioDataOutput.
  template <class Output>
  std::vector<std::shared_ptr<Output>> outputsOf(CaptureMediaType type) const {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<Output>> out;
    for (const auto& o : outputs)
      if (o->mediaType() == type) out.push_back(std::static_pointer_cast<Output>(o));
    return out;
  }

  // The first input of the type is the only one, since canAddInput allows one per media type.
  std::shared_ptr<CaptureDeviceInput> inputOf(CaptureMediaType type) const {
    std::lock_guard lock(mutex);
    for (const auto& i : inputs)
      if (i->mediaType() == type) return i;
    return nullptr;
  }
};

MediaCaptureSession::MediaCaptureSession() : state_(std::make_shared<State>()) {}

// The stream stops and the size-limit source is cleared before the device is dropped, so the
// camera no longer calls into State.
void MediaCaptureSession::closeCamera(State& s) {
  if (!s.liveCamera) return;
  s.liveCamera->stopStreaming();
  s.liveCamera->setFrameSizeLimitSource(nullptr);
  sessionLog().info("Camera \"" + s.liveCamera->localizedName() + "\" closed");
  s.liveCamera.reset();
}

MediaCaptureSession::~MediaCaptureSession() { stopRunning(); }

void MediaCaptureSession::beginConfiguration() { ++configurationDepth_; }

void MediaCaptureSession::commitConfiguration() {
  // A commit without a matching begin is ignored rather than driving the depth below zero.
  if (configurationDepth_ == 0) return;
  if (--configurationDepth_ == 0) settle();
}

void MediaCaptureSession::changed() {
  if (configurationDepth_ == 0) settle();
}

std::vector<std::shared_ptr<CaptureDeviceInput>> MediaCaptureSession::inputs() const {
  std::lock_guard lock(state_->mutex);
  return state_->inputs;
}

bool MediaCaptureSession::canAddInput(const CaptureDeviceInput& input) const {
  std::lock_guard lock(state_->mutex);
  // Rejects an input already added and any second input of the same media type; outputs follow the
  // same rule below.
  return std::none_of(state_->inputs.begin(), state_->inputs.end(),
                      [&](const auto& i) { return i.get() == &input || i->mediaType() == input.mediaType(); });
}

void MediaCaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
  if (!input || !canAddInput(*input)) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->inputs.push_back(std::move(input));
  }
  // changed() runs after the lock is released: settle takes the mutex itself through inputOf and
  // sessionPreset, and std::mutex is not recursive.
  changed();
}

void MediaCaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
  {
    std::lock_guard lock(state_->mutex);
    auto& v = state_->inputs;
    v.erase(std::remove(v.begin(), v.end(), input), v.end());
  }
  changed();
}

std::vector<std::shared_ptr<CaptureOutput>> MediaCaptureSession::outputs() const {
  std::lock_guard lock(state_->mutex);
  return state_->outputs;
}

bool MediaCaptureSession::canAddOutput(const CaptureOutput& output) const {
  std::lock_guard lock(state_->mutex);
  return std::none_of(state_->outputs.begin(), state_->outputs.end(),
                      [&](const auto& o) { return o.get() == &output || o->mediaType() == output.mediaType(); });
}

// Adding or removing an output does not settle: callbacks read the output list on each delivery,
// so a new output gets the next frame on its own.
void MediaCaptureSession::addOutput(std::shared_ptr<CaptureOutput> output) {
  if (!output || !canAddOutput(*output)) return;
  std::lock_guard lock(state_->mutex);
  state_->outputs.push_back(std::move(output));
}

void MediaCaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
  std::lock_guard lock(state_->mutex);
  auto& v = state_->outputs;
  v.erase(std::remove(v.begin(), v.end(), output), v.end());
}

bool MediaCaptureSession::canSetSessionPreset(CaptureSessionPreset preset) const {
  // High is always accepted; another preset only when no camera is configured or the camera
  // supports it, and settle checks it again once a camera is added.
  if (preset == CaptureSessionPreset::high) return true;
  auto camera = state_->inputOf(CaptureMediaType::video);
  return !camera || camera->camera()->supportsPreset(preset);
}

void MediaCaptureSession::setSessionPreset(CaptureSessionPreset preset) {
  if (!canSetSessionPreset(preset)) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->preset = preset;
  }
  changed();
}

CaptureSessionPreset MediaCaptureSession::sessionPreset() const {
  std::lock_guard lock(state_->mutex);
  return state_->preset;
}

void MediaCaptureSession::startRunning() {
  // A second start is ignored; the first settles, which opens the configured devices.
  if (running_) return;
  running_ = true;
  settle();
}

void MediaCaptureSession::stopRunning() {
  // Inputs and outputs stay configured; because the live pointers are reset, a later startRunning
  // opens the devices again.
  if (!running_) return;
  State& s = *state_;
  closeCamera(s);
  if (s.audioInput) s.audioInput->stop();
  s.audioInput.reset();
  s.liveMicrophone.reset();
  running_ = false;
}

void MediaCaptureSession::settle() {
  State& s = *state_;
  const auto cameraInput = s.inputOf(CaptureMediaType::video);
  const std::shared_ptr<CameraDevice> camera = cameraInput ? cameraInput->camera() : nullptr;
  if (camera) {
    // A preset the camera lacks falls back to High and is stored, so sessionPreset() reports what
    // is in use.
    CaptureSessionPreset preset = sessionPreset();
    if (!camera->supportsPreset(preset)) {
      preset = CaptureSessionPreset::high;
      std::lock_guard lock(s.mutex);
      s.preset = preset;
    }
    // The format is chosen even while stopped; when no format matches the preset, the camera keeps
    // its active format.
    if (auto index = formatIndexForPreset(camera->formats(), preset)) camera->setActiveFormat(*index);
  }
  if (!running_) return;

  // Compared by pointer: an unchanged camera keeps streaming, while a new, removed or replaced one
  // closes the old stream first.
  if (s.liveCamera != camera) {
    closeCamera(s);
    std::weak_ptr<State> weak = state_;
    // The largest picture any video output needs; one wanting the full size wins.
    if (camera) camera->setFrameSizeLimitSource([weak] {
      // Takes the largest width and the largest height separately: outputs asking 900x300 and
      // 640x480 give 900x480.
      FrameSizeLimit limit;
      auto state = weak.lock();
      if (!state) return limit;
      for (const auto& out : state->outputsOf<VideoDataOutput>(CaptureMediaType::video)) {
        const FrameSizeLimit asked = out->maximumFrameSize();
        if (asked.isNone()) return FrameSizeLimit{};
        limit = {std::max(limit.width, asked.width), std::max(limit.height, asked.height)};
      }
      return limit;
    });
    // The frame callback fetches the video outputs for every frame, so each frame goes to the
    // outputs present at that moment.
    if (camera && camera->startStreaming([weak](PixelBufferRef frame) {
          if (auto state = weak.lock())
            for (const auto& out : state->outputsOf<VideoDataOutput>(CaptureMediaType::video)) out->deliver(frame);
        })) {
      s.liveCamera = camera;
      const auto format = camera->activeFormat();
      sessionLog().info("Camera \"" + camera->localizedName() + "\" opened" +
                        (format ? ": " + std::to_string(format->width) + "x" + std::to_string(format->height) + " " +
                                      std::string(pixelFormatName(format->pixelFormat))
                                : std::string()));
    } else if (camera) {
      // When streaming fails, the limit source is removed and liveCamera stays null, so the next
      // settle tries the camera again.
      camera->setFrameSizeLimitSource(nullptr);
    }
  }

  const auto micInput = s.inputOf(CaptureMediaType::audio);
  const std::shared_ptr<MicrophoneDevice> mic = micInput ? micInput->microphone() : nullptr;
  // The microphone is reconciled the same way; the old input is stopped before a new one is
  // opened.
  if (s.liveMicrophone != mic) {
    if (s.audioInput) s.audioInput->stop();
    s.audioInput.reset();
    s.liveMicrophone.reset();
    if (mic) {
      std::unique_ptr<AudioInput> input = mic->openInput();
      std::weak_ptr<State> weak = state_;
      AudioInputStart started = input ? input->start(mic->uniqueID(), [weak](const AudioBuffer& b) {
        // Empty buffers and a non-positive rate are dropped before any copy is made.
        if (!b.hasSamples() || !(b.sampleRate > 0)) return;
        auto state = weak.lock();
        if (!state) return;
        auto buffer = std::make_shared<AudioSampleBuffer>();
        // One copy of frameCount × channelCount samples is shared by every audio output.
        buffer->samples.assign(b.samples.begin(), b.samples.begin() + b.frameCount * b.channelCount);
        buffer->frameCount = b.frameCount;
        buffer->channelCount = b.channelCount;
        // The host time below scales audioTime by 1e9 and rounds it: 12.5 becomes 12500000000.
        buffer->sampleRate = b.sampleRate;
        // The input's time is when the first frame was captured, on the host clock.
        buffer->hostTime = static_cast<HostTime>(std::llround(b.audioTime * 1e9));
        AudioSampleBufferRef shared = std::move(buffer);
        for (const auto& out : state->outputsOf<AudioDataOutput>(CaptureMediaType::audio)) out->deliver(shared);
      })
                                          : AudioInputStart{};
      // On failure liveMicrophone stays null, so the next settle retries; the input's own message
      // is appended when it gave one.
      if (started.started()) {
        s.audioInput = std::move(input);
        s.liveMicrophone = mic;
      } else {
        sessionLog().error("Microphone \"" + mic->localizedName() + "\" did not start" +
                           (started.error.empty() ? std::string() : ": " + started.error));
      }
    }
  }
}

}  // namespace cw
