// ExtensionServices: what the extension's sources take from their surroundings: the main
// queue (the consume retry), the host clock (each tick's time), the frame timers and the
// notifications to the application. main() gives the real ones; tests give a virtual queue
// and clock, a timer they fire by hand and a recorder of notifications.
#pragma once

#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Scheduler.h"
#include "platform/vcam/FrameTimer.h"

namespace cw::extension {

// Posts a notification to every observing process. Any thread; never blocks.
class StreamNotifier {
 public:
  virtual ~StreamNotifier() = default;
  virtual void post(const std::string& name) = 0;
};

struct ExtensionServices {
  Scheduler& mainQueue;
  Clock& hostClock;
  vcam::FrameTimerFactory& timers;
  StreamNotifier& notifier;
};

}  // namespace cw::extension
