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
  thread_ = std::thread([this] { run(); });
  // Thread names are capped at 15 bytes; keep the distinctive tail of the label.
  std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  pthread_setname_np(thread_.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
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
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    heap_.push_back(Entry{due, nextSeq_++, std::move(item)});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
  }
  wake_.notify_one();
}

MonoTime SerialQueue::now() const { return clock_.now(); }

void SerialQueue::sync() {
  std::promise<void> done;
  auto future = done.get_future();
  post([&done] { done.set_value(); });
  future.wait();
}

void SerialQueue::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (heap_.empty()) {
      wake_.wait(lock);
      continue;
    }
    MonoTime due = heap_.front().due;
    if (due > clock_.now()) {
      // Bounded waits: a far-off due time must not overflow the condition variable's clock.
      Duration wait = std::min<Duration>(due - clock_.now(), std::chrono::hours(1));
      wake_.wait_for(lock, wait);
      continue;
    }
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    Entry e = std::move(heap_.back());
    heap_.pop_back();
    lock.unlock();
    e.item->perform();
    e.item.reset();
    lock.lock();
  }
}

}  // namespace cw
