// CaptureSessionControl: the one camera and microphone capture session, configured, started,
// changed and stopped on its own serial queue ("com.cuewright.captureSession"). The model
// resolves devices and the preset on the main thread and hands them over; nothing here reads
// the model. CaptureSessionController is the implementation; tests of the model use a fake.
//
//   session.configureAndStart({camera, mic, CaptureSessionPreset::size1920x1080},
//                             [weak] { /* hop to main: frame rate, enhancement timer */ });
#pragma once

#include <functional>
#include <optional>

#include "app/capture/devices/CaptureDevice.h"
#include "platform/media/CameraFormat.h"
#include "platform/media/CaptureSessionPreset.h"

namespace cw {

struct CaptureSessionConfiguration {
  std::optional<CaptureDevice> camera;
  std::optional<CaptureDevice> microphone;
  CaptureSessionPreset preset = CaptureSessionPreset::size1920x1080;
};

class CaptureSessionControl {
 public:
  virtual ~CaptureSessionControl() = default;

  // Main thread; never blocks.
  [[nodiscard]] virtual bool isRunning() const = 0;
  // Unless the session runs or is starting: configures it from scratch (inputs that cannot be
  // added are skipped, a refused preset leaves the high one) and starts it; then `started`
  // runs once, on any thread. Main thread; never blocks.
  virtual void configureAndStart(CaptureSessionConfiguration configuration, std::function<void()> started) = 0;
  // Decided on the session's queue, after any start already asked for: when the session runs,
  // replaces the camera and the microphone input in one transaction and then `replaced` runs
  // once, on any thread; when it does not, nothing changes and `replaced` never runs.
  // Main thread; never blocks.
  virtual void replaceInputs(std::optional<CaptureDevice> camera, std::optional<CaptureDevice> microphone,
                             std::function<void()> replaced) = 0;
  // Sets the preset when the session can use it, then `applied` runs once, on any thread;
  // a refused preset changes nothing and `applied` never runs. Main thread; never blocks.
  virtual void setPreset(CaptureSessionPreset preset, std::function<void()> applied) = 0;
  // Sets the camera's frame duration to 1/fps when a range of its active format takes the
  // rate (0.1 of tolerance); otherwise it keeps its rate. Main thread; never blocks.
  virtual void applyFrameRate(CaptureDevice camera, double fps) = 0;
  // Stops the session if it runs; inputs and outputs stay attached. Main thread; never blocks.
  virtual void stop() = 0;
  // The largest picture the frames' users need (none: the camera's full size); the camera may
  // deliver smaller frames from its next one on. Any thread; never blocks.
  virtual void setMaximumFrameSize(FrameSizeLimit size) = 0;
};

}  // namespace cw
