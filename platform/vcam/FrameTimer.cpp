/*
 * Computes tick deadlines in 128-bit integer nanoseconds and runs a timerfd loop on its own
 * thread. Each pass arms the timer at an absolute deadline, waits on the timer and on a wake
 * eventfd, runs the tick, then jumps to the first deadline still ahead. cancel() writes the
 * eventfd to end the loop and joins the thread. start() cancels any earlier run first, so one
 * timer has at most one thread.
 */
#include "platform/vcam/FrameTimer.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/media/PixelBuffer.h"
#include "platform/vcam/UniqueFd.h"

namespace cw::vcam {

std::int64_t tickDeadline(std::int64_t first, Fraction interval, std::uint64_t k) {
  if (interval.timescale <= 0 || interval.value <= 0) return first;
  // For interval {1, 30} and k = 3, the offset is 3 × 1 × 1e9 / 30 = 100,000,000 ns after first. A
  // non-positive interval keeps every tick at first.
  const __int128 offset = static_cast<__int128>(k) * interval.value * 1'000'000'000 / interval.timescale;
  const __int128 t = static_cast<__int128>(first) + offset;
  if (t > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(t);
}

std::uint64_t nextTickAfter(std::int64_t first, Fraction interval, std::int64_t now, std::uint64_t from) {
  if (interval.timescale <= 0 || interval.value <= 0) return from;
  if (now < first) return from;
  // Estimate, then step to the exact index.
  const __int128 elapsed = static_cast<__int128>(now) - first;
  // For example, with first 0, interval {1, 30} and now at 100,000,000, the estimate is 3.
  // Deadline 3 equals now and is not after it, so k becomes 4.
  std::uint64_t k = static_cast<std::uint64_t>(elapsed * interval.timescale / (static_cast<__int128>(interval.value) * 1'000'000'000));
  while (k > 0 && tickDeadline(first, interval, k) > now) --k;
  while (tickDeadline(first, interval, k) <= now) ++k;
  return k < from ? from : k;
}

namespace {

class TimerfdFrameTimer final : public FrameTimer {
 public:
  explicit TimerfdFrameTimer(std::string label) : label_(std::move(label)) {}
  ~TimerfdFrameTimer() override { cancel(); }

  void start(std::int64_t first, Fraction interval, std::function<void()> tick) override {
    cancel();
    UniqueFd timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // When either descriptor cannot be made, no thread starts and no tick ever runs.
    if (!timer || !wake_) return;
    thread_ = std::thread([label = label_, timer = std::move(timer), wake = wake_.get(), first, interval,
                           tick = std::move(tick)] {
      // The kernel keeps 15 characters of a thread's name: the label's last part.
      const std::string shortName = label.substr(label.rfind('.') == std::string::npos ? 0 : label.rfind('.') + 1);
      ::pthread_setname_np(::pthread_self(), shortName.substr(0, 15).c_str());
      std::uint64_t k = 0;
      for (;;) {
        const std::int64_t due = tickDeadline(first, interval, k);
        itimerspec spec{};
        spec.it_value.tv_sec = due / 1'000'000'000;
        spec.it_value.tv_nsec = due % 1'000'000'000;
        // An all-zero it_value would disarm the timerfd instead of firing it, so a deadline of 0
        // is moved to 1 ns.
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
        ::timerfd_settime(timer.get(), TFD_TIMER_ABSTIME, &spec, nullptr);
        pollfd fds[2] = {{timer.get(), POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          return;
        }
        // Any event on the wake descriptor ends the thread, even when the timer fired at the same
        // moment.
        if (fds[1].revents) return;
        std::uint64_t expirations;
        // A failed read on the non-blocking timerfd re-arms for the same deadline without ticking.
        if (::read(timer.get(), &expirations, sizeof(expirations)) < 0) continue;
        tick();
        // Deadlines missed while the tick ran are skipped rather than run in a burst.
        k = nextTickAfter(first, interval, hostTimeNow(), k + 1);
      }
    });
  }

  void cancel() override {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof(one));
    // When called from the tick itself, the thread cannot join itself. It is detached instead and
    // leaves the loop once this tick returns.
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    else thread_.join();
  }

 private:
  std::string label_;
  std::thread thread_;
  UniqueFd wake_;
};

}  // namespace

std::unique_ptr<FrameTimer> TimerfdFrameTimerFactory::make(const std::string& label) {
  return std::make_unique<TimerfdFrameTimer>(label);
}

}  // namespace cw::vcam
