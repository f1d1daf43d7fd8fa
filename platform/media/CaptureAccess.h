// CaptureAccess: asks whether the camera or the microphone may be used. The answer comes once,
// on a thread of the implementation's choosing; callers hop to their own queue themselves.
// Implementations: CaptureAccessBroker for the application, fakes in tests.
//
//   access.requestAccess(CaptureMediaType::video, [weak](bool granted) { ... });
#pragma once

#include <functional>

namespace cw {

enum class CaptureMediaType { video, audio };

class CaptureAccess {
 public:
  virtual ~CaptureAccess() = default;
  // Main thread; never blocks. `answer` runs exactly once, on any thread.
  virtual void requestAccess(CaptureMediaType type, std::function<void(bool granted)> answer) = 0;
};

}  // namespace cw
