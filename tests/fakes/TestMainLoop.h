// TestMainLoop: a main queue on real time that runs its work on the thread that drives it,
// for tests, benchmarks and harness programs that talk to real sockets. Posting is safe from
// any thread; running happens only inside runUntil(), runFor() or run().
//
//   TestMainLoop main;
//   TeleprompterRemoteServer server(main, 0, options);
//   server.start();
//   ASSERT_TRUE(main.runUntil([&] { return server.status()() == ServerStatus::ready(); }));
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/foundation/Scheduler.h"

namespace cw::test {

class TestMainLoop final : public Scheduler {
 public:
  // How often a waiting runUntil() looks at its condition when no work arrives.
  static constexpr Duration kPollInterval = std::chrono::milliseconds(1);
  static constexpr Duration kDefaultTimeout = std::chrono::seconds(5);

  void post(std::function<void()> work) override;
  void schedule(std::shared_ptr<WorkItem> item, Duration delay) override;
  [[nodiscard]] MonoTime now() const override;

  // Runs due work on the calling thread until `done()` holds (checked before and after every
  // item, and at least every kPollInterval) or `timeout` passes. Returns `done()`.
  bool runUntil(const std::function<bool()>& done, Duration timeout = kDefaultTimeout);
  // Runs due work for `d`.
  void runFor(Duration d);
  // Runs until quit() is called (from any thread, also from work on the loop).
  void run();
  void quit();

 private:
  struct Entry {
    MonoTime due;
    std::uint64_t seq;
    std::shared_ptr<WorkItem> item;
  };
  std::shared_ptr<WorkItem> popDue(std::unique_lock<std::mutex>& lock, MonoTime limit);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Entry> heap_;
  std::uint64_t nextSeq_ = 0;
  bool quit_ = false;
};

}  // namespace cw::test
