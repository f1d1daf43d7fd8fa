/*
 * Exercises StripThreadPool::run, which calls a callback once for each strip index and passes a
 * worker index. The tests cover several thread counts, jobs run back to back and the clamped
 * thread count. They read their counters right after run, so they rely on run returning only once
 * every strip's callback has finished.
 */
#include "platform/media/filters/StripThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <vector>

namespace cw::filters {
namespace {

TEST(StripThreadPool, EveryStripRunsOnceAndNoWorkerRunsTwoAtOnce) {
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    StripThreadPool pool(threads);
    for (int count : {0, 1, 2, 7, 100}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      std::vector<std::atomic<int>> busy(static_cast<std::size_t>(threads));
      std::atomic<bool> overlap{false};
      std::atomic<bool> badWorker{false};
      pool.run(count, [&](int strip, int worker) {
        if (worker < 0 || worker >= threads) {
          badWorker = true;
          return;
        }
        // fetch_add returns the earlier count, so a non-zero value means another callback with the
        // same worker index is still running.
        if (busy[worker].fetch_add(1) != 0) overlap = true;
        runs[strip].fetch_add(1);
        busy[worker].fetch_sub(1);
      });
      for (int s = 0; s < count; ++s) EXPECT_EQ(runs[s].load(), 1) << "strip " << s << " of " << count;
      EXPECT_FALSE(overlap);
      EXPECT_FALSE(badWorker);
    }
  }
}

// Many short jobs back to back: a worker that wakes late must not run a later job's strips
// under an earlier one's.
TEST(StripThreadPool, BackToBackJobsEachSeeOnlyTheirOwnStrips) {
  StripThreadPool pool(4);
  for (int job = 0; job < 2000; ++job) {
    std::atomic<int> sum{0};
    // Strips 0, 1 and 2 add 1, 2 and 3. A sum of 6 means exactly this job's three strips each ran
    // once before run returned.
    pool.run(3, [&](int strip, int) { sum.fetch_add(strip + 1); });
    ASSERT_EQ(sum.load(), 6) << "job " << job;
  }
}

TEST(StripThreadPool, ThreadCountIsKeptWithinLimitsAndOneThreadIsTheCaller) {
  // Zero threads is raised to one and 1000 is capped at kMaxThreads. With one thread, every strip
  // runs on the calling thread as worker 0.
  EXPECT_EQ(StripThreadPool(0).threadCount(), 1);
  EXPECT_EQ(StripThreadPool(1000).threadCount(), StripThreadPool::kMaxThreads);
  StripThreadPool single(1);
  std::set<std::thread::id> ids;
  single.run(5, [&](int, int worker) {
    EXPECT_EQ(worker, 0);
    ids.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
}  // namespace cw::filters
