// CaptureSession: inputs (one camera, one microphone) feeding data outputs, with a session
// preset that picks the camera's format. Changes between beginConfiguration and
// commitConfiguration take effect together at the commit; outside a transaction each change
// takes effect at once. startRunning opens the devices and blocks until they stream;
// stopRunning closes them. MediaCaptureSession is the implementation; a test may wrap it.
//
//   session.beginConfiguration();
//   if (session.canAddInput(*input)) session.addInput(input);
//   if (session.canSetSessionPreset(CaptureSessionPreset::size1280x720)) session.setSessionPreset(...);
//   session.commitConfiguration();
//   session.startRunning();   // blocks
//
// Configuration, start and stop on one queue at a time (the session queue); isRunning() on any
// thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/media/CaptureDataOutput.h"
#include "platform/media/CaptureDeviceInput.h"
#include "platform/media/CaptureSessionPreset.h"

namespace cw {

class CaptureSession {
 public:
  virtual ~CaptureSession() = default;

  virtual void beginConfiguration() = 0;
  virtual void commitConfiguration() = 0;

  [[nodiscard]] virtual std::vector<std::shared_ptr<CaptureDeviceInput>> inputs() const = 0;
  // False when an input of the same media type is attached already.
  [[nodiscard]] virtual bool canAddInput(const CaptureDeviceInput& input) const = 0;
  virtual void addInput(std::shared_ptr<CaptureDeviceInput> input) = 0;
  virtual void removeInput(const std::shared_ptr<CaptureDeviceInput>& input) = 0;

  [[nodiscard]] virtual std::vector<std::shared_ptr<CaptureOutput>> outputs() const = 0;
  // False when that output, or another of its media type, is attached already.
  [[nodiscard]] virtual bool canAddOutput(const CaptureOutput& output) const = 0;
  virtual void addOutput(std::shared_ptr<CaptureOutput> output) = 0;
  virtual void removeOutput(const std::shared_ptr<CaptureOutput>& output) = 0;

  // High always; a fixed size when the attached camera has it (or no camera is attached).
  [[nodiscard]] virtual bool canSetSessionPreset(CaptureSessionPreset preset) const = 0;
  virtual void setSessionPreset(CaptureSessionPreset preset) = 0;
  [[nodiscard]] virtual CaptureSessionPreset sessionPreset() const = 0;

  // Blocks while the devices open. Does nothing when running.
  virtual void startRunning() = 0;
  // Blocks until the devices are closed and no sample is being delivered. Inputs and outputs
  // stay attached.
  virtual void stopRunning() = 0;
  // Any thread; never blocks.
  [[nodiscard]] virtual bool isRunning() const = 0;
};

}  // namespace cw
