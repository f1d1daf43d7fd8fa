#include "platform/foundation/VirtualScheduler.h"

#include <algorithm>

namespace cw {
namespace {
struct Later {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

// Start well away from the clock's epoch so that "now - something" never goes negative.
VirtualScheduler::VirtualScheduler() : now_(MonoTime(std::chrono::hours(1000))) {}

void VirtualScheduler::post(std::function<void()> work) {
  schedule(std::make_shared<WorkItem>(std::move(work)), Duration::zero());
}

void VirtualScheduler::schedule(std::shared_ptr<WorkItem> item, Duration delay) {
  std::lock_guard lock(mutex_);
  MonoTime due = now_;
  if (delay > Duration::zero()) due = (MonoTime::max() - now_ < delay) ? MonoTime::max() : now_ + delay;
  heap_.push_back(Entry{due, nextSeq_++, std::move(item)});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

MonoTime VirtualScheduler::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool VirtualScheduler::popDue(MonoTime limit, Entry& out) {
  std::lock_guard lock(mutex_);
  if (heap_.empty() || heap_.front().due > limit) return false;
  std::pop_heap(heap_.begin(), heap_.end(), Later{});
  out = std::move(heap_.back());
  heap_.pop_back();
  if (out.due > now_) now_ = out.due;
  return true;
}

std::size_t VirtualScheduler::runUntilIdle() {
  std::size_t ran = 0;
  Entry e;
  while (popDue(now(), e)) {
    e.item->perform();
    ++ran;
  }
  return ran;
}

void VirtualScheduler::advance(Duration d) {
  MonoTime t = now();
  advanceTo(MonoTime::max() - t < d ? MonoTime::max() : t + d);
}

void VirtualScheduler::advanceTo(MonoTime t) {
  Entry e;
  while (popDue(t, e)) e.item->perform();
  std::lock_guard lock(mutex_);
  if (t > now_) now_ = t;
}

std::size_t VirtualScheduler::pendingCount() const {
  std::lock_guard lock(mutex_);
  return heap_.size();
}

}  // namespace cw
