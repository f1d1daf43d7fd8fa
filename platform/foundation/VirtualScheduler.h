// VirtualScheduler: a main queue on virtual time for tests. Nothing runs until the test
// advances time or drains the queue; work due at the same instant runs in posting order.
//
//   VirtualScheduler main;
//   model.togglePlayPause();          // schedules the countdown's end 2 s ahead
//   main.advance(std::chrono::seconds(2));
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/foundation/Scheduler.h"
#include "platform/foundation/TimedWorkHeap.h"

namespace cw {

class VirtualScheduler final : public Scheduler, public Clock {
 public:
  VirtualScheduler();

  void post(std::function<void()> work) override;
  void schedule(std::shared_ptr<WorkItem> item, Duration delay) override;
  [[nodiscard]] MonoTime now() const override;

  // Runs everything due now (including work that becomes due while running), then returns
  // the number of items run.
  std::size_t runUntilIdle();
  // Moves time forward in steps to each due item, running it, then to now + d.
  void advance(Duration d);
  void advanceTo(MonoTime t);
  // Items not yet run (cancelled ones included until their time comes).
  [[nodiscard]] std::size_t pendingCount() const;

 private:
  // The next item due at or before `limit`, time moved on to its due time.
  std::shared_ptr<WorkItem> popDue(MonoTime limit);

  mutable std::mutex mutex_;
  TimedWorkHeap heap_;
  MonoTime now_;
};

}  // namespace cw
