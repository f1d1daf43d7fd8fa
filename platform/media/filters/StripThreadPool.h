// StripThreadPool: persistent threads that share out the strips of one job through an atomic
// counter. The calling thread works too, as worker 0; run() returns once every strip is done.
// The threads start at the first job that has more than one strip and stay until the pool goes.
//
//   StripThreadPool pool(2);
//   pool.run(17, [&](int strip, int worker) { filterRows(strip * 64, scratch[worker]); });
//
// run() is called by one thread at a time (the pool's owner); it blocks until the job is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace cw::filters {

class StripThreadPool {
 public:
  // `threads` in 1...kMaxThreads, the caller counted; others are taken as the nearest limit.
  explicit StripThreadPool(int threads);
  ~StripThreadPool();
  StripThreadPool(const StripThreadPool&) = delete;
  StripThreadPool& operator=(const StripThreadPool&) = delete;

  static constexpr int kMaxThreads = 64;

  [[nodiscard]] int threadCount() const { return threads_; }

  // Calls job(strip, worker) once for each strip in 0...count-1, worker in 0...threadCount()-1;
  // no two calls at once have the same worker. Returns when all have returned.
  template <typename Job>
  void run(int count, Job&& job) {
    runErased(count, [](void* context, int strip, int worker) { (*static_cast<Job*>(context))(strip, worker); },
              &job);
  }

 private:
  using Entry = void (*)(void* context, int strip, int worker);

  void runErased(int count, Entry entry, void* context);
  void startWorkers();
  void workerLoop(int worker);
  // Runs strips of `epoch` while there are any left.
  void drain(std::uint32_t epoch, Entry entry, void* context, int count, int worker);

  const int threads_;
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  bool stopping_ = false;
  // The current job, set under the mutex before its epoch is published.
  std::uint32_t epoch_ = 0;
  Entry entry_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  int done_ = 0;
  // Epoch in the high half and the next strip in the low half: a worker that wakes late for a
  // job already finished can never take a strip of the next one.
  std::atomic<std::uint64_t> next_{0};
};

}  // namespace cw::filters
