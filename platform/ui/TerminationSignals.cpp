/*
 * Routes SIGTERM and SIGINT into the Qt main loop through a non-blocking self-pipe, so the quit
 * runs as ordinary main-thread code and not inside a signal handler. The constructor claims the
 * one process-wide write end, installs the handler and watches the read end with a
 * QSocketNotifier. Each activation drains the pipe and calls the quit. The destructor either
 * restores the saved handlers or, once a quit has begun, installs a no-op handler, and it clears
 * the write end before closing both descriptors.
 */
#include "platform/ui/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace cw {
namespace {
// Write end used by the handler, -1 while no instance is installed. It is atomic because the
// handler can interrupt the main thread at any point, and the constructor's compare-exchange on it
// enforces one instance at a time.
std::atomic<int> gWriteFd{-1};

// Does only an atomic load and write(2). It saves and restores errno so that interrupted code
// checking errno after a failed call still sees its own value.
extern "C" void onTerminationSignal(int signal) {
  int saved = errno;
  int fd = gWriteFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a pending quit; nothing is lost by dropping this byte.
    [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

// Installed once a quit has begun; unlike SIG_IGN it is not passed on to programs started later.
extern "C" void swallowTerminationSignal(int) {}
}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> quit) : quit_(std::move(quit)) {
  int fds[2];
  // O_NONBLOCK keeps the handler from blocking on a full pipe and lets drain stop at an empty one.
  // O_CLOEXEC keeps both ends out of programs the process starts.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("TerminationSignals: pipe2 failed");
  int expected = -1;
  // expected stays -1 only when no other instance holds the slot. On failure the new pipe is
  // closed so nothing leaks.
  if (!gWriteFd.compare_exchange_strong(expected, fds[1])) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error("TerminationSignals: another instance is installed");
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];

  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes system calls the signal interrupted instead of making them fail with EINTR.
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &action, &previousTerm_) != 0 || ::sigaction(SIGINT, &action, &previousInt_) != 0) {
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    gWriteFd.store(-1);
    ::close(readFd_);
    ::close(writeFd_);
    throw std::runtime_error("TerminationSignals: sigaction failed");
  }

  notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

TerminationSignals::~TerminationSignals() {
  if (quitBegun_) {
    struct sigaction swallow {};
    swallow.sa_handler = swallowTerminationSignal;
    sigemptyset(&swallow.sa_mask);
    swallow.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &swallow, nullptr);
    ::sigaction(SIGINT, &swallow, nullptr);
  } else {
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
  }
  // Cleared before the descriptors close, so a signal arriving from now on finds -1 and writes
  // nothing.
  gWriteFd.store(-1);
  notifier_.reset();
  ::close(readFd_);
  ::close(writeFd_);
}

void TerminationSignals::drain() {
  unsigned char buffer[64];
  ssize_t n;
  bool any = false;
  // Reads until the pipe is empty, so signals that arrive together cause one quit call. For
  // example, SIGINT followed by SIGTERM leaves lastSignal_ at SIGTERM.
  while ((n = ::read(readFd_, buffer, sizeof buffer)) > 0) {
    lastSignal_ = buffer[n - 1];
    any = true;
  }
  if (!any) return;
  // Set before quit_ runs, so a destructor reached during the quit swallows late signals.
  quitBegun_ = true;
  if (quit_) {
    quit_();
  } else {
    QCoreApplication::exit(0);
  }
}

}  // namespace cw
