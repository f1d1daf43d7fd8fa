/*
 * A real-time main loop for tests that runs work on whichever thread calls runUntil, runFor or
 * run. post and schedule push items onto a heap ordered by their due time on the steady clock, and
 * the run methods pop and perform each item once it is due. The mutex guards the heap, the
 * sequence counter and the quit flag, and the condition variable wakes a waiting loop when work
 * arrives or quit is called. Items run with the lock released, so they may post more work.
 */
#include "tests/fakes/TestMainLoop.h"

#include <algorithm>

#include "platform/foundation/Clock.h"

namespace cw::test {
namespace {
// std::push_heap and pop_heap build max-heaps, so "greater is later" keeps the earliest item at
// the front; equal due times fall back to seq, so items posted at one instant run in posting
// order.
struct Later {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};

}  // namespace

void TestMainLoop::post(std::function<void()> work) {
  schedule(std::make_shared<WorkItem>(std::move(work)), Duration::zero());
}

void TestMainLoop::schedule(std::shared_ptr<WorkItem> item, Duration delay) {
  // A negative delay is clamped to zero, so such an item runs as soon as a loop next looks.
  const MonoTime due = SteadyClock().now() + std::max(delay, Duration::zero());
  {
    std::lock_guard lock(mutex_);
    heap_.push_back(Entry{due, nextSeq_++, std::move(item)});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
  }
  wake_.notify_all();
}

MonoTime TestMainLoop::now() const { return SteadyClock().now(); }

// The lock is not used here; it shows that the caller must already hold mutex_.
std::shared_ptr<WorkItem> TestMainLoop::popDue(std::unique_lock<std::mutex>&, MonoTime limit) {
  if (heap_.empty() || heap_.front().due > limit) return nullptr;
  std::pop_heap(heap_.begin(), heap_.end(), Later{});
  auto item = std::move(heap_.back().item);
  heap_.pop_back();
  return item;
}

bool TestMainLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  const MonoTime deadline = SteadyClock().now() + timeout;
  while (true) {
    // done is checked before every item, so the loop stops as soon as the condition holds; at the
    // deadline done() is asked once more.
    if (done()) return true;
    std::unique_lock lock(mutex_);
    const MonoTime now = SteadyClock().now();
    if (auto item = popDue(lock, now)) {
      lock.unlock();
      item->perform();
      continue;
    }
    if (now >= deadline) {
      lock.unlock();
      return done();
    }
    // The wait is capped at kPollInterval, so a done condition set from another thread without a
    // post is still noticed.
    MonoTime wakeAt = std::min(deadline, now + kPollInterval);
    if (!heap_.empty()) wakeAt = std::min(wakeAt, heap_.front().due);
    wake_.wait_until(lock, wakeAt);
  }
}

void TestMainLoop::runFor(Duration d) {
  runUntil([] { return false; }, d);
}

void TestMainLoop::run() {
  while (true) {
    std::unique_lock lock(mutex_);
    // The flag is reset so a later run() starts fresh; a quit() called before run() makes it
    // return at once.
    if (quit_) {
      quit_ = false;
      return;
    }
    const MonoTime now = SteadyClock().now();
    if (auto item = popDue(lock, now)) {
      lock.unlock();
      item->perform();
      continue;
    }
    if (heap_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // A copy: the wait reads the time again once woken, when a post may have moved the heap.
    const MonoTime due = heap_.front().due;
    wake_.wait_until(lock, due);
  }
}

void TestMainLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
}

}  // namespace cw::test
