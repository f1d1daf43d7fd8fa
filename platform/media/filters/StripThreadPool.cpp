/*
 * Runs a job's strips on the calling thread and on lazily started workers, which take strip
 * numbers from one atomic counter tagged with the job's epoch. runErased publishes the job under
 * the mutex, wakes the workers, drains strips itself and then waits until done_ reaches the count.
 * Workers sleep until a new epoch appears and then drain the same way.
 */
#include "platform/media/filters/StripThreadPool.h"

#include <pthread.h>

#include <algorithm>

namespace cw::filters {

StripThreadPool::StripThreadPool(int threads) : threads_(std::clamp(threads, 1, kMaxThreads)) {}

StripThreadPool::~StripThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void StripThreadPool::startWorkers() {
  workers_.reserve(static_cast<std::size_t>(threads_ - 1));
  for (int w = 1; w < threads_; ++w) {
    workers_.emplace_back([this, w] { workerLoop(w); });
    // Named, so that a profile tells the filters' work from their caller's.
    pthread_setname_np(workers_.back().native_handle(), "cw-filter");
  }
}

void StripThreadPool::runErased(int count, Entry entry, void* context) {
  if (count <= 0) return;
  // A single thread or a single strip runs inline as worker 0, without starting threads or taking
  // the lock.
  if (threads_ == 1 || count == 1) {
    for (int s = 0; s < count; ++s) entry(context, s, 0);
    return;
  }
  if (workers_.empty()) startWorkers();
  std::uint32_t epoch = 0;
  {
    std::lock_guard lock(mutex_);
    epoch = ++epoch_;
    entry_ = entry;
    context_ = context;
    count_ = count;
    done_ = 0;
    // A low half of 0 restarts the strip numbering under the new epoch in the high half.
    next_.store(static_cast<std::uint64_t>(epoch) << 32, std::memory_order_release);
  }
  wake_.notify_all();
  drain(epoch, entry, context, count, 0);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return done_ == count_; });
}

void StripThreadPool::drain(std::uint32_t epoch, Entry entry, void* context, int count, int worker) {
  const std::uint64_t base = static_cast<std::uint64_t>(epoch) << 32;
  std::uint64_t seen = next_.load(std::memory_order_acquire);
  for (;;) {
    // Stop when the counter belongs to another job or every strip has been handed out.
    if ((seen & ~0xFFFFFFFFull) != base || static_cast<int>(seen & 0xFFFFFFFFu) >= count) return;
    if (!next_.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    entry(context, static_cast<int>(seen & 0xFFFFFFFFu), worker);
    seen = next_.load(std::memory_order_acquire);
    std::lock_guard lock(mutex_);
    // done_ counts finished strips under the mutex, so the caller's wait sees the last one.
    if (++done_ == count) finished_.notify_one();
  }
}

void StripThreadPool::workerLoop(int worker) {
  std::uint32_t seenEpoch = 0;
  for (;;) {
    Entry entry = nullptr;
    void* context = nullptr;
    int count = 0;
    std::uint32_t epoch = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || epoch_ != seenEpoch; });
      if (stopping_) return;
      epoch = seenEpoch = epoch_;
      entry = entry_;
      context = context_;
      count = count_;
    }
    drain(epoch, entry, context, count, worker);
  }
}

}  // namespace cw::filters
