/*
 * Runs posted and delayed work in order on a thread of its own. The shared state (mutex, condition
 * variable, timed work heap and stopping flag) is held through a shared pointer that the thread
 * captures. That keeps it alive while a detached thread unwinds. schedule stamps each item with
 * the queue's clock and pushes it. run takes the earliest due item and performs it with the lock
 * released. Destruction stops the loop, so items still queued never run.
 */
#include "platform/foundation/SerialQueue.h"

#include <algorithm>
#include <future>

#include <pthread.h>

namespace cw {
SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  // state_ is captured by value, which gives the thread its own reference.
  thread_ = std::thread([state = state_] { run(state); });
  // Thread names are capped at 15 bytes; keep the distinctive tail of the label.
  std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  // A 20-character label keeps its last 15 characters.
  pthread_setname_np(thread_.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (thread_.joinable()) {
    if (isCurrent()) thread_.detach();  // destroyed from its own work: let it unwind
    else thread_.join();
  }
}

void SerialQueue::post(std::function<void()> work) {
  schedule(std::make_shared<WorkItem>(std::move(work)), Duration::zero());
}

void SerialQueue::schedule(std::shared_ptr<WorkItem> item, Duration delay) {
  const MonoTime now = clock_.now();
  {
    std::lock_guard lock(state_->mutex);
    // After destruction has begun, new work is dropped.
    if (state_->stopping) return;
    state_->work.push(std::move(item), now, delay);
  }
  state_->wake.notify_one();
}

MonoTime SerialQueue::now() const { return clock_.now(); }

void SerialQueue::sync() {
  std::promise<void> done;
  auto future = done.get_future();
  post([&done] { done.set_value(); });
  // Blocks until every item posted before the call has run. Called from the queue's own thread, it
  // would wait on itself.
  future.wait();
}

void SerialQueue::run(const std::shared_ptr<State>& state) {
  const SteadyClock clock;
  auto& work = state->work;
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    const std::optional<MonoTime> due = work.nextDue();
    if (!due) {
      state->wake.wait(lock);
      continue;
    }
    std::optional<TimedWorkHeap::Entry> e = work.popDue(clock.now());
    if (!e) {
      // Bounded waits: a far-off due time must not overflow the condition variable's clock.
      Duration wait = std::min<Duration>(*due - clock.now(), std::chrono::hours(1));
      state->wake.wait_for(lock, wait);
      continue;
    }
    lock.unlock();
    e->item->perform();
    // The item and its captured objects are released before relocking, so their destructors run
    // outside the lock.
    e.reset();
    lock.lock();
  }
}

}  // namespace cw
