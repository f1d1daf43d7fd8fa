// Scheduler: a serial execution context (the main queue, or a labelled serial queue).
// Work runs asynchronously, one item at a time, in the order posted; delayed work runs at or
// after its time. A cancelled WorkItem never runs.
//
//   auto item = std::make_shared<WorkItem>([weak] { if (auto self = weak.lock()) self->tick(); });
//   main.schedule(item, durationFromSeconds(2.0));
//   item->cancel();
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/foundation/Clock.h"

namespace cw {

// A cancellable unit of work. Cancel from any thread; perform on the scheduler's thread.
class WorkItem {
 public:
  explicit WorkItem(std::function<void()> body) : body_(std::move(body)) {}
  void cancel() { cancelled_.store(true, std::memory_order_release); }
  [[nodiscard]] bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
  // Runs the body unless cancelled.
  void perform() {
    if (!isCancelled() && body_) body_();
  }

 private:
  std::function<void()> body_;
  std::atomic<bool> cancelled_{false};
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Any thread; never blocks.
  virtual void post(std::function<void()> work) = 0;
  // Any thread; never blocks. A zero or negative delay runs as soon as possible, after work
  // already posted.
  virtual void schedule(std::shared_ptr<WorkItem> item, Duration delay) = 0;
  // The scheduler's idea of monotonic now (virtual time in tests).
  [[nodiscard]] virtual MonoTime now() const = 0;

  // Convenience: schedules a new item and returns it for cancellation.
  std::shared_ptr<WorkItem> postAfter(Duration delay, std::function<void()> work) {
    auto item = std::make_shared<WorkItem>(std::move(work));
    schedule(item, delay);
    return item;
  }
};

}  // namespace cw
