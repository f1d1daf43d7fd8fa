// CaptureSessionController: CaptureSessionControl over a CaptureSession. Every configuration,
// start, input swap, preset and frame-rate change runs on the session queue
// ("com.cuewright.captureSession") in the order asked; the two data outputs, made once, deliver
// camera frames (BGRA, late ones discarded) and microphone buffers to the sample sink on the
// processing queue ("com.cuewright.videoProcessing"). The application's own virtual camera is
// never opened. A frame duration the camera refuses is logged under "Recording" as
// "Frame rate %f rejected by device: %s".
//
//   CaptureSessionController session({sessionQueue, processingQueue, mediaSession, cameras, mics});
//   session.setSampleSink(framePath);
//   RecordingModel recording({..., session, ...});
//
// Main thread, except setSampleSink (any thread). Posted work holds the controller weakly.
#pragma once

#include <memory>

#include "app/capture/CaptureSampleSink.h"
#include "app/capture/CaptureSessionControl.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/CameraBackend.h"
#include "platform/media/CaptureSession.h"
#include "platform/media/MicrophoneBackend.h"

namespace cw {

class CaptureSessionController final : public CaptureSessionControl {
 public:
  struct Services {
    Scheduler& sessionQueue;     // serial: "com.cuewright.captureSession"
    Scheduler& processingQueue;  // serial: "com.cuewright.videoProcessing"
    CaptureSession& session;     // used on the session queue only
    CameraBackend& cameras;      // resolves a chosen camera's id on the session queue
    MicrophoneBackend& microphones;
  };

  // Configures the two data outputs; attaches nothing and starts nothing.
  explicit CaptureSessionController(Services services);
  ~CaptureSessionController() override;
  CaptureSessionController(const CaptureSessionController&) = delete;
  CaptureSessionController& operator=(const CaptureSessionController&) = delete;

  // Where samples go from now on; none: they are dropped. Any thread.
  void setSampleSink(std::weak_ptr<CaptureSampleSink> sink);

  [[nodiscard]] bool isRunning() const override;
  void configureAndStart(CaptureSessionConfiguration configuration, std::function<void()> started) override;
  void replaceInputs(std::optional<CaptureDevice> camera, std::optional<CaptureDevice> microphone,
                     std::function<void()> replaced) override;
  void setPreset(CaptureSessionPreset preset, std::function<void()> applied) override;
  void applyFrameRate(CaptureDevice camera, double fps) override;
  void stop() override;
  // Straight to the video output, which the camera asks before each frame.
  void setMaximumFrameSize(FrameSizeLimit size) override;

  [[nodiscard]] const std::shared_ptr<VideoDataOutput>& videoDataOutput() const;
  [[nodiscard]] const std::shared_ptr<AudioDataOutput>& audioDataOutput() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace cw
