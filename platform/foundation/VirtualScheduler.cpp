/*
 * Keeps a TimedWorkHeap and a virtual now_, both under mutex_. Each item is taken out under the
 * lock and performed after the lock is released, so that work may post or schedule more without
 * deadlocking. Time moves only in popDue, which jumps to an item's due time, and in advanceTo.
 */
#include "platform/foundation/VirtualScheduler.h"

namespace cw {

// Start well away from the clock's epoch so that "now - something" never goes negative.
VirtualScheduler::VirtualScheduler() : now_(MonoTime(std::chrono::hours(1000))) {}

void VirtualScheduler::post(std::function<void()> work) {
  // Due at the current virtual time, after anything already due at that instant.
  schedule(std::make_shared<WorkItem>(std::move(work)), Duration::zero());
}

void VirtualScheduler::schedule(std::shared_ptr<WorkItem> item, Duration delay) {
  std::lock_guard lock(mutex_);
  heap_.push(std::move(item), now_, delay);
}

MonoTime VirtualScheduler::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::shared_ptr<WorkItem> VirtualScheduler::popDue(MonoTime limit) {
  std::lock_guard lock(mutex_);
  std::optional<TimedWorkHeap::Entry> e = heap_.popDue(limit);
  if (!e) return nullptr;
  // An item due before now_ leaves time unchanged: it never moves back.
  if (e->due > now_) now_ = e->due;
  return std::move(e->item);
}

std::size_t VirtualScheduler::runUntilIdle() {
  std::size_t ran = 0;
  // Work posted by an item with zero delay is due at now() and runs in this same loop.
  while (std::shared_ptr<WorkItem> item = popDue(now())) {
    item->perform();
    ++ran;
  }
  return ran;
}

void VirtualScheduler::advance(Duration d) {
  MonoTime t = now();
  advanceTo(MonoTime::max() - t < d ? MonoTime::max() : t + d);
}

void VirtualScheduler::advanceTo(MonoTime t) {
  while (std::shared_ptr<WorkItem> item = popDue(t)) item->perform();
  std::lock_guard lock(mutex_);
  if (t > now_) now_ = t;
}

std::size_t VirtualScheduler::pendingCount() const {
  std::lock_guard lock(mutex_);
  return heap_.size();
}

}  // namespace cw
