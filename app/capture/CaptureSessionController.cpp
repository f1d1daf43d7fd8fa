/*
 * Runs every session change as a task on the session queue, each holding the shared State only
 * weakly, so a task that outlives the controller does nothing. State owns the two data outputs,
 * turns chosen devices into inputs, and carries out configuration, input swaps and frame-rate
 * changes; the public methods only capture their arguments and post. The output delegates are set
 * once in the constructor, run on the processing queue, and fetch the sink under a mutex for every
 * sample. Only isRunning and setMaximumFrameSize act at once.
 */
#include "app/capture/CaptureSessionController.h"

#include <cstdio>
#include <mutex>

#include "app/capture/FrameRateSetting.h"
#include "app/capture/PlatformExceptionCatcher.h"
#include "platform/foundation/Log.h"

namespace cw {

// Held only by the controller; posted tasks and output delegates keep weak references, so the
// outputs and the logger go away with the controller.
struct CaptureSessionController::State {
  explicit State(Services s) : services(s) {}

  Services services;
  Logger log{kAppLogSubsystem, "Recording"};
  std::shared_ptr<VideoDataOutput> videoOutput = std::make_shared<VideoDataOutput>();
  std::shared_ptr<AudioDataOutput> audioOutput = std::make_shared<AudioDataOutput>();
  bool isSessionStarting = false;  // session queue only

  std::mutex sinkMutex;
  std::weak_ptr<CaptureSampleSink> sink;

  // Locked because setSampleSink may swap the pointer from any thread; the returned owner keeps
  // the sink alive while one sample is delivered.
  std::shared_ptr<CaptureSampleSink> currentSink() {
    std::lock_guard lock(sinkMutex);
    return sink.lock();
  }

  // Session queue. Null for no device, for the own virtual camera, for a device the backend
  // does not know, and when the input cannot be made: each is skipped without a message.
  std::shared_ptr<CaptureDeviceInput> cameraInput(const std::optional<CaptureDevice>& camera) const {
    // The own virtual camera is checked twice, by the name stored with the selection and by the
    // name the backend reports for that id, so neither path can open it.
    if (!camera || isOwnVirtualCamera(*camera)) return nullptr;
    auto device = services.cameras.camera(camera->uniqueID);
    if (!device || isOwnVirtualCameraName(device->localizedName())) return nullptr;
    return CaptureDeviceInput::make(std::move(device));
  }
  std::shared_ptr<CaptureDeviceInput> microphoneInput(const std::optional<CaptureDevice>& microphone) const {
    // No name check here; whatever the backend returns for the id goes straight to
    // CaptureDeviceInput::make.
    if (!microphone) return nullptr;
    return CaptureDeviceInput::make(services.microphones.microphone(microphone->uniqueID));
  }

  void addIfPossible(const std::shared_ptr<CaptureDeviceInput>& input) {
    if (input && services.session.canAddInput(*input)) services.session.addInput(input);
  }

  // Inside a configuration transaction: every device input of that media type goes, then the
  // new one comes when it can.
  void replaceInput(CaptureMediaType type, const std::shared_ptr<CaptureDeviceInput>& replacement) {
    // Removal is by media type, so a null replacement leaves that type with no input at all.
    for (const auto& input : services.session.inputs())
      if (input->mediaType() == type) services.session.removeInput(input);
    addIfPossible(replacement);
  }

  void configureAndStart(const CaptureSessionConfiguration& c) {
    CaptureSession& session = services.session;
    session.beginConfiguration();
    // Starts from nothing: inputs and outputs left by an earlier run are removed before anything
    // is added.
    for (const auto& input : session.inputs()) session.removeInput(input);
    for (const auto& output : session.outputs()) session.removeOutput(output);
    // High goes in first, so if the chosen preset is refused below, the session stays on high
    // rather than on the previous run's preset.
    session.setSessionPreset(CaptureSessionPreset::high);
    addIfPossible(cameraInput(c.camera));
    addIfPossible(microphoneInput(c.microphone));
    if (session.canSetSessionPreset(c.preset)) session.setSessionPreset(c.preset);
    if (session.canAddOutput(*videoOutput)) session.addOutput(videoOutput);
    if (session.canAddOutput(*audioOutput)) session.addOutput(audioOutput);
    session.commitConfiguration();
    session.startRunning();
  }

  void applyFrameRate(const CaptureDevice& chosen, double fps) {
    if (isOwnVirtualCamera(chosen)) return;
    auto camera = services.cameras.camera(chosen.uniqueID);
    if (!camera) return;
    auto format = camera->activeFormat();
    // Returns quietly when there is no camera, no active format, or no range that takes the rate.
    if (!format || !matchingFrameRateRange(format->frameRateRanges, fps)) return;
    if (!camera->lockForConfiguration()) return;
    // Minimum and maximum get the same duration, which pins the rate: 30 fps gives 1/30 s for
    // both.
    const FrameDuration duration = frameDurationFor(fps);
    CaughtExceptionError error;
    const bool ok = PlatformExceptionCatcher::catchException(
        [&] {
          camera->setActiveMinFrameDuration(duration);
          camera->setActiveMaxFrameDuration(duration);
        },
        &error);
    // A thrown platform exception is caught and logged; with %f, 29.97 appears as "Frame rate
    // 29.970000 rejected by device: ...".
    if (!ok) {
      char rate[64];
      std::snprintf(rate, sizeof rate, "%f", fps);
      log.error("Frame rate " + std::string(rate) + " rejected by device: " + error.localizedDescription);
    }
    // Unlocks on both outcomes; the lock is taken only after every check has passed, so no early
    // return leaves it held.
    camera->unlockForConfiguration();
  }
};

CaptureSessionController::CaptureSessionController(Services services)
    : state_(std::make_shared<State>(services)) {
  // Both outputs deliver on the processing queue; the sink is looked up for every sample, so
  // one set later, or gone meanwhile, is honoured.
  std::weak_ptr<State> weak = state_;
  // The delegates capture State weakly, so a sample arriving after destruction is dropped; with no
  // sink set, samples are dropped too.
  state_->videoOutput->setSampleBufferDelegate(
      [weak](PixelBufferRef frame) {
        if (auto state = weak.lock())
          if (auto sink = state->currentSink()) sink->didOutputVideoFrame(std::move(frame));
      },
      services.processingQueue);
  state_->audioOutput->setSampleBufferDelegate(
      [weak](AudioSampleBufferRef buffer) {
        if (auto state = weak.lock())
          if (auto sink = state->currentSink()) sink->didOutputAudioBuffer(std::move(buffer));
      },
      services.processingQueue);
}

CaptureSessionController::~CaptureSessionController() = default;

void CaptureSessionController::setSampleSink(std::weak_ptr<CaptureSampleSink> sink) {
  std::lock_guard lock(state_->sinkMutex);
  state_->sink = std::move(sink);
}

const std::shared_ptr<VideoDataOutput>& CaptureSessionController::videoDataOutput() const {
  return state_->videoOutput;
}
const std::shared_ptr<AudioDataOutput>& CaptureSessionController::audioDataOutput() const {
  return state_->audioOutput;
}

// Asks the session directly instead of posting, so a start or stop that is still queued is not yet
// reflected.
bool CaptureSessionController::isRunning() const { return state_->services.session.isRunning(); }

void CaptureSessionController::configureAndStart(CaptureSessionConfiguration configuration,
                                                 std::function<void()> started) {
  std::weak_ptr<State> weak = state_;
  state_->services.sessionQueue.post([weak, configuration = std::move(configuration), started = std::move(started)] {
    auto state = weak.lock();
    if (!state) return;
    if (state->services.session.isRunning()) return;  // never reconfigured from here while it runs
    if (state->isSessionStarting) return;
    // Cleared only after `started`, so the callback runs on the session queue with the flag still
    // raised.
    state->isSessionStarting = true;
    state->configureAndStart(configuration);
    if (started) started();
    state->isSessionStarting = false;
  });
}

void CaptureSessionController::replaceInputs(std::optional<CaptureDevice> camera,
                                             std::optional<CaptureDevice> microphone, std::function<void()> replaced) {
  std::weak_ptr<State> weak = state_;
  state_->services.sessionQueue.post([weak, camera = std::move(camera), microphone = std::move(microphone),
                                      replaced = std::move(replaced)] {
    auto state = weak.lock();
    if (!state) return;
    // Decided here rather than on the main thread: a start still on this queue runs first.
    if (!state->services.session.isRunning()) return;
    CaptureSession& session = state->services.session;
    // Both swaps share one transaction, so the session never commits with only one device changed.
    session.beginConfiguration();
    state->replaceInput(CaptureMediaType::video, state->cameraInput(camera));
    state->replaceInput(CaptureMediaType::audio, state->microphoneInput(microphone));
    session.commitConfiguration();
    if (replaced) replaced();
  });
}

void CaptureSessionController::setPreset(CaptureSessionPreset preset, std::function<void()> applied) {
  std::weak_ptr<State> weak = state_;
  state_->services.sessionQueue.post([weak, preset, applied = std::move(applied)] {
    auto state = weak.lock();
    if (!state) return;
    CaptureSession& session = state->services.session;
    // Works whether or not the session runs; a refused preset opens no transaction and skips
    // `applied`.
    if (!session.canSetSessionPreset(preset)) return;
    session.beginConfiguration();
    session.setSessionPreset(preset);
    session.commitConfiguration();
    if (applied) applied();
  });
}

void CaptureSessionController::applyFrameRate(CaptureDevice camera, double fps) {
  std::weak_ptr<State> weak = state_;
  state_->services.sessionQueue.post([weak, camera = std::move(camera), fps] {
    // Posted like every other change, so it runs after any start or swap already queued.
    if (auto state = weak.lock()) state->applyFrameRate(camera, fps);
  });
}

void CaptureSessionController::setMaximumFrameSize(FrameSizeLimit size) {
  // Goes to the output at once, without the session queue.
  state_->videoOutput->setMaximumFrameSize(size);
}

void CaptureSessionController::stop() {
  std::weak_ptr<State> weak = state_;
  state_->services.sessionQueue.post([weak] {
    auto state = weak.lock();
    // Checked on the queue, so a stop posted right after a start still finds the session running
    // and stops it.
    if (state && state->services.session.isRunning()) state->services.session.stopRunning();
  });
}

}  // namespace cw
