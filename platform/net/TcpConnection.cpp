/*
 * Drives one non-blocking TCP socket through a SocketPoller, with every state change made on the
 * poller's queue. Output is appended to out_ and sent from outOffset_ by flush(), while the
 * running totals queuedTotal_ and sentTotal_ match each write's completion to the moment its last
 * byte left. handlePollEvents finishes a pending connect, flushes, and reads once per wake-up;
 * afterIo then re-arms the registration for what is still wanted or completes a graceful close.
 * Every path to the end goes through closeNow, which posts the outstanding completions and then
 * `closed` to later turns of the queue.
 */
#include "platform/net/TcpConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net/detail/SystemError.h"

namespace cw {
namespace {
// Above this much sent output the buffer is compacted, so a long-lived client's buffer does
// not keep bytes it has already sent.
constexpr std::size_t kCompactAfterBytes = 64 * 1024;

// If fcntl fails the descriptor keeps whatever mode it had.
void makeNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Empty when the peer address cannot be read or is not IPv4.
std::string peerAddressOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return {};
  return text;
}
}  // namespace

std::shared_ptr<TcpConnection> TcpConnection::adopt(std::shared_ptr<SocketPoller> poller, int fd) {
  makeNonBlocking(fd);
  // An adopted socket is already connected, so connecting is false and there is no connect error.
  return std::shared_ptr<TcpConnection>(new TcpConnection(std::move(poller), fd, false, 0, peerAddressOf(fd)));
}

std::shared_ptr<TcpConnection> TcpConnection::connect(std::shared_ptr<SocketPoller> poller,
                                                      const std::string& ipv4Address, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // A socket that cannot be made still yields a connection, with fd -1 and the errno kept, so the
  // failure surfaces as `failed` after start() like any other.
  if (fd < 0) return std::shared_ptr<TcpConnection>(new TcpConnection(std::move(poller), -1, false, errno, ipv4Address));
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  int error = 0;
  // inet_pton returns 1 only for a valid dotted address; anything else becomes EINVAL. EINPROGRESS
  // is the normal result of a non-blocking connect, and an immediate success is treated the same
  // way, confirmed by finishConnect on the first writable event.
  if (::inet_pton(AF_INET, ipv4Address.c_str(), &address.sin_addr) != 1) {
    error = EINVAL;
  } else if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
             errno != EINPROGRESS) {
    error = errno;
  }
  // connecting is true only when no error was found; a failed attempt keeps its fd, which closeNow
  // closes after start().
  return std::shared_ptr<TcpConnection>(new TcpConnection(std::move(poller), fd, error == 0, error, ipv4Address));
}

TcpConnection::TcpConnection(std::shared_ptr<SocketPoller> poller, int fd, bool connecting, int connectError,
                             std::string peerAddress)
    : poller_(std::move(poller)),
      fd_(fd),
      peerAddress_(std::move(peerAddress)),
      connecting_(connecting),
      connectError_(connectError) {}

// Cancelling the timer keeps its posted closeNow from running; the poller forgets the descriptor
// before it is closed.
TcpConnection::~TcpConnection() {
  if (closeTimer_) closeTimer_->cancel();
  if (fd_ >= 0) {
    poller_->remove(token_, fd_);
    ::close(fd_);
  }
}

// A second call, or a call once the connection has closed, is ignored.
void TcpConnection::start(Events events) {
  if (started_ || closed_) return;
  started_ = true;
  events_ = std::move(events);
  if (connectError_ != 0) {
    // Reported from the queue, like any other outcome, never from inside start().
    poller_->queue().post([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->fail(self->connectError_);
    });
    return;
  }
  // Token 0 means the poller did not take the descriptor; errno is saved at once, before posting
  // can change it.
  token_ = poller_->add(fd_, weak_from_this());
  if (token_ == 0) {
    const int code = errno;
    poller_->queue().post([weak = weak_from_this(), code] {
      if (auto self = weak.lock()) self->fail(code);
    });
    return;
  }
  // Arms reading, plus writing while connecting or when write() queued bytes before start.
  afterIo();
}

void TcpConnection::write(std::string_view bytes) { write(bytes, nullptr); }

void TcpConnection::write(std::string_view bytes, std::function<void(bool written)> done) {
  if (closed_ || closing_) {
    if (done) poller_->queue().post([done = std::move(done)] { done(false); });
    return;
  }
  // Bytes written before start or during a connect wait here for finishConnect. Writes of 3 and
  // then 5 bytes give completion ends 3 and 8; the second `done` runs once sentTotal_ reaches 8.
  out_.append(bytes);
  queuedTotal_ += bytes.size();
  if (done) pendingWrites_.push_back({queuedTotal_, std::move(done)});
  if (!started_ || connecting_) return;  // sent once the socket is ready
  flush();
  // flush may have failed and closed the connection, and then there is nothing to arm.
  if (!closed_) afterIo();
}

void TcpConnection::close() {
  if (closed_ || closing_) return;
  closing_ = true;
  // The timer starts first, so even a peer that never reads or closes ends the connection within
  // kCloseTimeout.
  closeTimer_ = poller_->queue().postAfter(kCloseTimeout, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->closeNow();
  });
  // Before start or during a connect, the flush and shutdown happen later in afterIo, once the
  // socket is ready.
  if (!started_ || connecting_) return;
  flush();
  if (!closed_) afterIo();
}

void TcpConnection::cancel() { closeNow(); }

void TcpConnection::handlePollEvents(std::uint32_t events) {
  auto keepAlive = shared_from_this();  // an event handler may release the last owner
  armedInterest_ = 0;                    // one-shot: the event disarmed the socket
  if (closed_) return;
  if (connecting_) {
    // While connecting, only writability, an error or a hang-up means the connect has settled;
    // anything else just re-arms.
    if (!(events & (SocketPoller::kWritable | SocketPoller::kError | SocketPoller::kHangUp))) {
      afterIo();
      return;
    }
    finishConnect();
    if (closed_) return;
  }
  // An error or hang-up also goes to flush, so send reports the failure through fail.
  if (unsentBytes() > 0 && (events & (SocketPoller::kWritable | SocketPoller::kError | SocketPoller::kHangUp))) {
    flush();
    if (closed_) return;
  }
  // One read per wake-up; more pending data raises another event after re-arming. An error or
  // hang-up makes recv return 0 or fail, which readOnce handles.
  if (!peerEnded_ && (events & (SocketPoller::kReadable | SocketPoller::kError | SocketPoller::kHangUp))) {
    readOnce();
    if (closed_) return;
  }
  afterIo();
}

void TcpConnection::finishConnect() {
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds the outcome of the connect; a failing getsockopt counts as that error.
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    fail(error);
    return;
  }
  connecting_ = false;
  // `connected` may write or close; the buffered output is flushed after it, and only if the
  // connection is still open.
  if (events_.connected) events_.connected();
  if (!closed_ && unsentBytes() > 0) flush();
}

void TcpConnection::readOnce() {
  // The buffer is sized on the first read and reused, so the span given to `received` is valid
  // only during that call.
  if (readBuffer_.empty()) readBuffer_.resize(kReadChunkBytes);
  const ssize_t n = ::recv(fd_, readBuffer_.data(), readBuffer_.size(), 0);
  if (n > 0) {
    // While closing, bytes are still read but discarded, so the peer's end can be seen.
    if (!closing_ && events_.received) {
      events_.received(std::span<const std::uint8_t>(readBuffer_.data(), static_cast<std::size_t>(n)));
    }
    return;
  }
  if (n == 0) {
    // peerEnded_ stops further read interest; during a close it is what lets afterIo finish.
    peerEnded_ = true;
    if (!closing_ && events_.peerClosed) events_.peerClosed();
    return;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
  fail(errno);
}

void TcpConnection::flush() {
  while (outOffset_ < out_.size()) {
    // MSG_NOSIGNAL makes a reset peer return EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(fd_, out_.data() + outOffset_, out_.size() - outOffset_, MSG_NOSIGNAL);
    if (n > 0) {
      outOffset_ += static_cast<std::size_t>(n);
      sentTotal_ += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // send returning 0 with bytes left is treated as EIO.
    fail(n < 0 ? errno : EIO);
    return;
  }
  if (outOffset_ == out_.size()) {
    out_.clear();
    outOffset_ = 0;
  } else if (outOffset_ > kCompactAfterBytes) {
    out_.erase(0, outOffset_);
    outOffset_ = 0;
  }
  reportWritten();
}

void TcpConnection::reportWritten() {
  // Posted, so a completion may write, close or release the connection freely.
  while (!pendingWrites_.empty() && pendingWrites_.front().end <= sentTotal_) {
    poller_->queue().post([done = std::move(pendingWrites_.front().done)] { done(true); });
    pendingWrites_.pop_front();
  }
}

void TcpConnection::afterIo() {
  if (closed_) return;
  // The write side is shut down once, only after the connect finished and all output left.
  if (closing_ && !connecting_ && unsentBytes() == 0 && !shutdownSent_) {
    ::shutdown(fd_, SHUT_WR);
    shutdownSent_ = true;
  }
  // Both directions must have ended; otherwise the close timer finishes the job.
  if (closing_ && shutdownSent_ && peerEnded_) {
    closeNow();
    return;
  }
  // Reading stops at the peer's end; writing is wanted while connecting or while output is left.
  const bool read = !connecting_ && !peerEnded_;
  const bool write = connecting_ || unsentBytes() > 0;
  // Without interest the socket stays disarmed: arming it for nothing would still report a
  // hang-up again and again.
  if (!(read || write)) return;
  // Still armed for the same (no event came since): a write need not arm again.
  const std::uint8_t interest = (read ? 1 : 0) | (write ? 2 : 0);
  // The last arming is still in force; arming again would change nothing.
  if (interest == armedInterest_) return;
  armedInterest_ = interest;
  poller_->arm(token_, fd_, read, write);
}

void TcpConnection::fail(int code) {
  if (closed_) return;
  // `failed` is skipped when the owner already asked to close.
  if (!closing_ && events_.failed) events_.failed(detail::systemErrorDescription(code));
  closeNow();
}

void TcpConnection::closeNow() {
  if (closed_) return;
  closed_ = true;
  if (closeTimer_) {
    closeTimer_->cancel();
    closeTimer_.reset();
  }
  if (fd_ >= 0) {
    poller_->remove(token_, fd_);
    ::close(fd_);
    fd_ = -1;
  }
  // Set so that any later write or close is refused.
  closing_ = true;
  out_.clear();
  outOffset_ = 0;
  // Before `closed`, which comes from a later turn.
  for (PendingWrite& pending : pendingWrites_) {
    // Posted before the `closed` task, so every pending completion runs first, with false.
    poller_->queue().post([done = std::move(pending.done)] { done(false); });
  }
  pendingWrites_.clear();
  // The events are dropped from a later turn of the queue: an event handler may be running
  // right now, and its own function must outlive it.
  poller_->queue().post([self = shared_from_this()] {
    Events events = std::move(self->events_);
    self->events_ = {};
    if (events.closed) events.closed();
  });
}

}  // namespace cw
