#include "platform/foundation/SerialQueue.h"

#include <algorithm>
#include <future>

#include <pthread.h>

namespace cw {
namespace {
struct Later {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  thread_ = std::thread([state = state_] { run(state); });
  // Thread names are capped at 15 bytes; keep the distinctive tail of the label.
  std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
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
  MonoTime now = clock_.now();
  MonoTime due = now;
  if (delay > Duration::zero()) due = (MonoTime::max() - now < delay) ? MonoTime::max() : now + delay;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->heap.push_back(Entry{due, state_->nextSeq++, std::move(item)});
    std::push_heap(state_->heap.begin(), state_->heap.end(), Later{});
  }
  state_->wake.notify_one();
}

MonoTime SerialQueue::now() const { return clock_.now(); }

void SerialQueue::sync() {
  std::promise<void> done;
  auto future = done.get_future();
  post([&done] { done.set_value(); });
  future.wait();
}

void SerialQueue::run(const std::shared_ptr<State>& state) {
  const SteadyClock clock;
  auto& heap = state->heap;
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (heap.empty()) {
      state->wake.wait(lock);
      continue;
    }
    MonoTime due = heap.front().due;
    if (due > clock.now()) {
      // Bounded waits: a far-off due time must not overflow the condition variable's clock.
      Duration wait = std::min<Duration>(due - clock.now(), std::chrono::hours(1));
      state->wake.wait_for(lock, wait);
      continue;
    }
    std::pop_heap(heap.begin(), heap.end(), Later{});
    Entry e = std::move(heap.back());
    heap.pop_back();
    lock.unlock();
    e.item->perform();
    e.item.reset();
    lock.lock();
  }
}

}  // namespace cw
