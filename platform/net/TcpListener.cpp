/*
 * Listens for IPv4 TCP connections on a SocketPoller and hands each accepted socket to `accepted`
 * as an unstarted TcpConnection. create makes the socket; start binds, listens, registers and arms
 * it for reading; handlePollEvents accepts in batches and re-arms. Errors in start or in accept go
 * through fail, which closes the socket and drops the events before reporting. Running out of
 * descriptors or memory instead pauses on a timer before re-arming.
 */
#include "platform/net/TcpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net/detail/SystemError.h"

namespace cw {

std::shared_ptr<TcpListener> TcpListener::create(std::shared_ptr<SocketPoller> poller, std::string* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = detail::systemErrorDescription(errno);
    return nullptr;
  }
  // A restart must not wait for the previous run's connections to leave TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  return std::shared_ptr<TcpListener>(new TcpListener(std::move(poller), fd));
}

TcpListener::TcpListener(std::shared_ptr<SocketPoller> poller, int fd) : poller_(std::move(poller)), fd_(fd) {}

TcpListener::~TcpListener() {
  if (retry_) retry_->cancel();
  if (fd_ >= 0) {
    poller_->remove(token_, fd_);
    ::close(fd_);
  }
}

void TcpListener::start(const std::string& ipv4Address, std::uint16_t port, Events events) {
  // The events are installed even when the socket is already closed; start then returns without
  // running any of them.
  events_ = std::move(events);
  if (fd_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, ipv4Address.c_str(), &address.sin_addr) != 1) {
    fail(EINVAL);
    return;
  }
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, kBacklog) != 0) {
    fail(errno);
    return;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    fail(errno);
    return;
  }
  // Reading the bound address back gives the port the system picked when 0 was asked for.
  port_ = ntohs(bound.sin_port);
  token_ = poller_->add(fd_, weak_from_this());
  if (token_ == 0) {
    fail(errno);
    return;
  }
  // Armed for reading only; handlePollEvents re-arms after each wake-up.
  poller_->arm(token_, fd_, true, false);
  if (events_.ready) events_.ready(port_);
}

// The events stay until destruction: cancel() may be called from inside one of them.
void TcpListener::cancel() { closeSocket(); }

void TcpListener::handlePollEvents(std::uint32_t) {
  auto keepAlive = shared_from_this();
  // `accepted` may cancel the listener, which sets fd_ to -1 and ends the batch.
  for (int i = 0; i < kAcceptsPerWake && fd_ >= 0; ++i) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client >= 0) {
      const int one = 1;
      ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto connection = TcpConnection::adopt(poller_, client);
      if (events_.accepted) events_.accepted(std::move(connection));
      continue;
    }
    const int code = errno;
    // The queue of pending connections is empty.
    if (code == EAGAIN || code == EWOULDBLOCK) break;
    // The peer gave up before we took it, or a signal: take the next one.
    if (code == EINTR || code == ECONNABORTED || code == EPROTO || code == EPERM) continue;
    if (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM) {
      // Out of descriptors or memory: the pending connection stays queued; try again soon
      // rather than spin on it.
      retry_ = poller_->queue().postAfter(kRetryAfterExhaustion, [weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->fd_ >= 0) self->poller_->arm(self->token_, self->fd_, true, false);
      });
      return;
    }
    fail(code);
    return;
  }
  // Also re-arms when the batch limit stopped the loop with connections still pending, so they
  // raise the next event.
  if (fd_ >= 0) poller_->arm(token_, fd_, true, false);
}

void TcpListener::fail(int code) {
  closeSocket();
  // events_ is emptied before `failed` runs, so no later event reaches the owner; the local copy
  // keeps the handler alive while it runs.
  Events events = std::move(events_);
  events_ = {};
  if (events.failed) events.failed(detail::systemErrorDescription(code));
}

void TcpListener::closeSocket() {
  // Cancelled first so a pending retry cannot re-arm a closed socket.
  if (retry_) {
    retry_->cancel();
    retry_.reset();
  }
  if (fd_ < 0) return;
  poller_->remove(token_, fd_);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace cw
