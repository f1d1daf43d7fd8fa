// SocketPoller: one epoll thread that watches sockets and hands their readiness to a serial
// queue, where each socket's owner reads and writes. Interest is one-shot: after an event the
// owner arms again what it still wants, so a busy socket never floods the queue.
//
//   auto poller = SocketPoller::create(queue);
//   std::uint64_t token = poller->add(fd, weakTarget);
//   poller->arm(token, fd, /*read=*/true, /*write=*/false);
//   ...                              // weakTarget->handlePollEvents(...) runs on `queue`
//   poller->remove(token, fd);       // then close(fd)
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/foundation/Scheduler.h"

namespace cw {

class PollTarget {
 public:
  virtual ~PollTarget() = default;
  // On the poller's queue; `events` is a mask of SocketPoller::k* flags. May arrive after the
  // target closed its socket; the target then ignores it.
  virtual void handlePollEvents(std::uint32_t events) = 0;
};

class SocketPoller {
 public:
  static constexpr std::uint32_t kReadable = 1;
  static constexpr std::uint32_t kWritable = 2;
  static constexpr std::uint32_t kHangUp = 4;
  static constexpr std::uint32_t kError = 8;

  // Any thread; never blocks. Starts the poll thread; null (and `error` set) when epoll is
  // unavailable.
  static std::shared_ptr<SocketPoller> create(Scheduler& queue, std::string* error = nullptr);
  // Stops the thread (see stop()).
  ~SocketPoller();
  SocketPoller(const SocketPoller&) = delete;
  SocketPoller& operator=(const SocketPoller&) = delete;

  // The queue that events are handed to.
  [[nodiscard]] Scheduler& queue() const { return queue_; }

  // Any thread; never blocks. Registers `fd` with no interest yet and returns its token
  // (never reused); 0 when the system refuses.
  std::uint64_t add(int fd, std::weak_ptr<PollTarget> target);
  // Any thread; never blocks. Sets the one-shot interest; no interest at all leaves the socket
  // unwatched until the next arm.
  void arm(std::uint64_t token, int fd, bool read, bool write);
  // Any thread; never blocks. Call before closing `fd`; events not yet handed over are dropped.
  void remove(std::uint64_t token, int fd);

  // Any thread but the poll thread; blocks until the poll thread has ended. Nothing is handed
  // to the queue afterwards; add, arm and remove stay safe to call.
  void stop();

 private:
  SocketPoller(Scheduler& queue, int epollFd, int wakeFd);
  void run();

  Scheduler& queue_;
  const int epollFd_;
  const int wakeFd_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<PollTarget>> targets_;
  std::uint64_t nextToken_ = 1;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace cw
