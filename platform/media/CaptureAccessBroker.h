// CaptureAccessBroker: CaptureAccess on a plain Linux desktop, where no per-application consent
// exists: access is granted when the devices can be opened and denied when opening fails for
// lack of permission. Each question is answered on the broker's worker queue
// ("com.cuewright.captureAccess"), never on the caller's thread.
//
//   CaptureAccessBroker access([&] { return cameras.probeAccess(); }, [&] { return mics.probeAccess(); });
//   access.requestAccess(CaptureMediaType::video, [](bool granted) { /* worker thread */ });
#pragma once

#include <functional>

#include "platform/foundation/SerialQueue.h"
#include "platform/media/CaptureAccess.h"

namespace cw {

class CaptureAccessBroker final : public CaptureAccess {
 public:
  // Each probe returns true when access is granted; it runs on the worker and may block.
  using Probe = std::function<bool()>;

  CaptureAccessBroker(Probe camera, Probe microphone);
  // Waits for a probe that is running; unanswered questions are dropped.
  ~CaptureAccessBroker() override = default;

  // Main thread; never blocks.
  void requestAccess(CaptureMediaType type, std::function<void(bool granted)> answer) override;

 private:
  Probe camera_;
  Probe microphone_;
  SerialQueue worker_{"com.cuewright.captureAccess"};
};

}  // namespace cw
