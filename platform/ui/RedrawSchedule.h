// RedrawSchedule: a pausable frame schedule. While it runs it calls its frame callback with
// the scheduler's time, never twice within its minimum interval; paused, it holds no pending
// work, so a view that nothing moves does no periodic work at all. Frames are stepped on a
// Scheduler: the Qt main queue in the application, virtual time in tests.
//
//   RedrawSchedule scroll(mainQueue, minimumInterval(ViewTimeline::scrollText),
//                         [this](MonoTime) { update(); });
//   scroll.setRunning(model.isPlaying()());
//
// Main thread (the scheduler's thread) only; never blocks. The scheduler must outlive the
// schedule; a pending frame does nothing once the schedule is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Scheduler.h"

namespace cw {

class RedrawSchedule {
 public:
  RedrawSchedule(Scheduler& scheduler, Duration minimumInterval, std::function<void(MonoTime)> frame);
  ~RedrawSchedule();
  RedrawSchedule(const RedrawSchedule&) = delete;
  RedrawSchedule& operator=(const RedrawSchedule&) = delete;

  // Starting plans the first frame one interval ahead; stopping cancels the pending frame.
  // Repeating the current state changes nothing.
  void setRunning(bool running);
  [[nodiscard]] bool isRunning() const { return state_->running; }
  [[nodiscard]] Duration minimumInterval() const { return state_->interval; }
  [[nodiscard]] std::uint64_t frameCount() const { return state_->frames; }

 private:
  struct State {
    Scheduler* scheduler = nullptr;
    Duration interval{};
    std::function<void(MonoTime)> frame;
    bool running = false;
    std::shared_ptr<WorkItem> pending;
    std::optional<MonoTime> lastFrame;
    std::uint64_t frames = 0;
  };
  static void arm(const std::shared_ptr<State>& state, Duration delay);
  static void tick(const std::weak_ptr<State>& weak);

  std::shared_ptr<State> state_;
};

}  // namespace cw
