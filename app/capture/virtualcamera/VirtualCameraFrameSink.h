// VirtualCameraFrameSink: where the frame path hands the virtual camera's 1280 x 720 frames:
// the sink-stream connector in the application, a recording fake in tests.
//
//   sink.send(frame);   // a 1280 x 720 BGRA frame in a memory file
#pragma once

#include "app/capture/devices/CameraImage.h"

namespace cw {

class VirtualCameraFrameSink {
 public:
  virtual ~VirtualCameraFrameSink() = default;
  // Any thread; returns at once.
  virtual void send(CameraImageRef frame) = 0;
};

}  // namespace cw
