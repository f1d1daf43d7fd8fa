/*
 * Runs one epoll thread that turns socket readiness into tasks posted on a serial queue. create
 * registers an eventfd under token 0 and starts run; add stores each socket's weak target under a
 * new token with silent one-shot interest, and arm re-enables interest after each event. run and
 * stop share one mutex, so once stop sets its flag and wakes the thread through the eventfd,
 * nothing more is posted.
 */
#include "platform/net/SocketPoller.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/net/detail/SystemError.h"

namespace cw {
namespace {
// add starts its tokens at 1, so 0 can mark the eventfd and also serves as add's failure value,
// which arm and remove ignore.
constexpr std::uint64_t kWakeToken = 0;
constexpr int kMaxEventsPerWait = 64;

std::uint32_t toFlags(std::uint32_t epollEvents) {
  std::uint32_t flags = 0;
  if (epollEvents & EPOLLIN) flags |= SocketPoller::kReadable;
  if (epollEvents & EPOLLOUT) flags |= SocketPoller::kWritable;
  // arm asks for EPOLLRDHUP with read interest, so the peer's half-close also arrives as a
  // hang-up.
  if (epollEvents & (EPOLLHUP | EPOLLRDHUP)) flags |= SocketPoller::kHangUp;
  if (epollEvents & EPOLLERR) flags |= SocketPoller::kError;
  return flags;
}
}  // namespace

std::shared_ptr<SocketPoller> SocketPoller::create(Scheduler& queue, std::string* error) {
  const int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  if (epollFd < 0) {
    if (error) *error = detail::systemErrorDescription(errno);
    return nullptr;
  }
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    if (error) *error = detail::systemErrorDescription(errno);
    ::close(epollFd);
    return nullptr;
  }
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeToken;
  if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &wake) != 0) {
    if (error) *error = detail::systemErrorDescription(errno);
    ::close(wakeFd);
    ::close(epollFd);
    return nullptr;
  }
  // The constructor is private, which rules out make_shared here.
  std::shared_ptr<SocketPoller> poller(new SocketPoller(queue, epollFd, wakeFd));
  // The thread holds a raw pointer; the destructor's stop joins it before the descriptors close.
  poller->thread_ = std::thread([raw = poller.get()] { raw->run(); });
  return poller;
}

SocketPoller::SocketPoller(Scheduler& queue, int epollFd, int wakeFd)
    : queue_(queue), epollFd_(epollFd), wakeFd_(wakeFd) {}

SocketPoller::~SocketPoller() {
  stop();
  ::close(wakeFd_);
  ::close(epollFd_);
}

std::uint64_t SocketPoller::add(int fd, std::weak_ptr<PollTarget> target) {
  std::lock_guard lock(mutex_);
  const std::uint64_t token = nextToken_++;
  epoll_event ev{};
  ev.events = EPOLLONESHOT;  // registered but silent until armed
  ev.data.u64 = token;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) return 0;
  targets_.emplace(token, std::move(target));
  return token;
}

void SocketPoller::arm(std::uint64_t token, int fd, bool read, bool write) {
  if (token == 0) return;
  epoll_event ev{};
  ev.events = EPOLLONESHOT | (read ? EPOLLIN | EPOLLRDHUP : 0u) | (write ? EPOLLOUT : 0u);
  ev.data.u64 = token;
  ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &ev);
}

void SocketPoller::remove(std::uint64_t token, int fd) {
  if (token == 0) return;
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  std::lock_guard lock(mutex_);
  targets_.erase(token);
}

void SocketPoller::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  // The eventfd is never read, so it stays readable and every later wait returns at once to the
  // stopping check.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SocketPoller::run() {
  std::array<epoll_event, kMaxEventsPerWait> events{};
  while (true) {
    // An interrupted wait retries; any other failure ends the thread.
    const int n = ::epoll_wait(epollFd_, events.data(), kMaxEventsPerWait, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t token = events[static_cast<std::size_t>(i)].data.u64;
      if (token == kWakeToken) continue;
      const auto it = targets_.find(token);
      if (it == targets_.end()) continue;
      const std::uint32_t flags = toFlags(events[static_cast<std::size_t>(i)].events);
      // Posted under the lock, so stop() returning means nothing more is posted.
      queue_.post([weak = it->second, flags] {
        if (auto target = weak.lock()) target->handlePollEvents(flags);
      });
    }
  }
}

}  // namespace cw
