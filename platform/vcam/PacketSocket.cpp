/*
 * Wraps Unix SOCK_SEQPACKET sockets, which keep each send as one message, and makes every socket
 * non-blocking and close-on-exec. The listen, connect and accept calls set up a connection, and
 * peerIsSameUser and peerProcess read the peer's kernel credentials. sendPacket and receivePacket
 * move one message with at most one descriptor attached. Receiving marks a truncated message, or
 * one carrying several descriptors, as malformed and closes whatever descriptors came with it.
 */
#include "platform/vcam/PacketSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace cw::vcam {

namespace {

bool fillAddress(const std::filesystem::path& path, sockaddr_un& addr, std::string* why) {
  addr = {};
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  // The path needs room for its terminating NUL, so a path of exactly sizeof(sun_path) characters
  // is refused; the copy includes the NUL.
  if (s.size() >= sizeof(addr.sun_path)) {
    if (why) *why = s + ": path too long for a socket";
    return false;
  }
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

void setError(std::string* why, const std::string& what) {
  if (why) *why = what + ": " + std::strerror(errno);
}

// Room for up to four descriptors in a received control message, so a message that brings several
// is seen as such and all of them get closed.
constexpr std::size_t kMaxFilesPerPacket = 4;
constexpr std::chrono::milliseconds kConnectRetry{2};

}  // namespace

UniqueFd listenPacketSocket(const std::filesystem::path& path, std::string* why) {
  sockaddr_un addr;
  if (!fillAddress(path, addr, why)) return {};
  struct stat st {};
  // lstat does not follow links, so a symlink or any other non-socket file at the path is refused.
  // Only a socket left over from an earlier run is unlinked before binding.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      if (why) *why = path.string() + ": exists and is not a socket";
      return {};
    }
    ::unlink(path.c_str());
  }
  UniqueFd sock(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!sock) {
    setError(why, "socket");
    return {};
  }
  // Bound with a private mask, so the file never exists with wider permissions.
  const mode_t old = ::umask(0177);
  const int bound = ::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  if (bound != 0) {
    setError(why, path.string());
    return {};
  }
  // The backlog holds up to 16 pending connections.
  if (::listen(sock.get(), 16) != 0) {
    setError(why, "listen");
    return {};
  }
  return sock;
}

UniqueFd connectPacketSocket(const std::filesystem::path& path, std::chrono::milliseconds timeout, std::string* why) {
  sockaddr_un addr;
  if (!fillAddress(path, addr, why)) return {};
  UniqueFd sock(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!sock) {
    setError(why, "socket");
    return {};
  }
  // A listener that stops accepting (a stopped process) leaves its backlog full: a
  // non-blocking connect then says EAGAIN, and is tried again until the deadline.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) return sock;
    if (errno == EINTR) continue;
    if (errno == EINPROGRESS) {
      // Not what Unix sockets do today, but the answer is then a writable socket.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{sock.get(), POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof(err);
      if (::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) == 1 &&
          ::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
        return sock;
      errno = err != 0 ? err : ETIMEDOUT;
      setError(why, path.string());
      return {};
    }
    // Any error other than EINTR, EINPROGRESS or EAGAIN fails at once.
    if (errno != EAGAIN) {
      setError(why, path.string());
      return {};
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (why) *why = path.string() + ": the listener takes no connection (timed out)";
      return {};
    }
    // Retries every 2 ms, never sleeping past the deadline.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kConnectRetry, deadline - now));
  }
}

UniqueFd connectPacketSocket(const std::filesystem::path& path, std::string* why) {
  // The default timeout is two seconds.
  return connectPacketSocket(path, std::chrono::seconds(2), why);
}

UniqueFd acceptPacketSocket(int listener) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // Only EINTR is retried. Any other failure, such as EAGAIN when no connection is pending,
    // returns the -1 wrapped in a UniqueFd.
    if (fd >= 0 || errno != EINTR) return UniqueFd(fd);
  }
}

bool isLivePacketSocket(const std::filesystem::path& path) {
  sockaddr_un addr;
  if (!fillAddress(path, addr, nullptr)) return false;
  UniqueFd sock(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!sock) return false;
  int rc;
  do {
    rc = ::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
  } while (rc != 0 && errno == EINTR);
  // A full backlog is a listener that is there but busy.
  return rc == 0 || errno == EAGAIN;
}

bool peerIsSameUser(int sock) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  // A credential struct of the wrong length counts as a different user.
  if (::getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return false;
  // The peer's uid is compared with this process's effective uid.
  return cred.uid == ::geteuid();
}

pid_t peerProcess(int sock) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return cred.pid;
}

SendResult sendPacket(int sock, std::string_view bytes, int fd) {
  iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Control data is attached only when fd >= 0, so a plain message carries none.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  }
  for (;;) {
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::sendmsg(sock, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    // Any non-negative count is taken as the whole message sent.
    if (n >= 0) return SendResult::ok;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return SendResult::wouldBlock;
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) return SendResult::closed;
    return SendResult::failed;
  }
}

SendResult sendPacketWaiting(int sock, std::string_view bytes, int fd, int timeoutMs) {
  for (;;) {
    const SendResult r = sendPacket(sock, bytes, fd);
    if (r != SendResult::wouldBlock) return r;
    pollfd p{sock, POLLOUT, 0};
    // Each wait gets the full timeoutMs, so several waits can add up to more than it; after EINTR
    // the send is simply tried again.
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready == 0) return SendResult::wouldBlock;
    if (ready < 0 && errno != EINTR) return SendResult::failed;
  }
}

ReceiveResult receivePacket(int sock, Packet& out, std::size_t maxBytes) {
  // out is cleared first, so no field from an earlier packet survives into any result.
  out = Packet{};
  // The buffer is one byte larger than maxBytes, so a too-long message shows itself: with maxBytes
  // 100, receiving 101 bytes marks it cut.
  std::string buffer(maxBytes + 1, '\0');
  iovec iov{buffer.data(), buffer.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFilesPerPacket)];
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t n;
  do {
    // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec as they arrive.
    n = ::recvmsg(sock, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReceiveResult::wouldBlock;
    if (errno == ECONNRESET) return ReceiveResult::closed;
    return ReceiveResult::failed;
  }
  std::vector<int> files;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      files.push_back(fd);
    }
  }
  // A zero-length read with no descriptor means the peer hung up; a zero-byte message that carries
  // a descriptor is still a packet.
  if (n == 0 && files.empty()) return ReceiveResult::closed;
  const bool cut = (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || static_cast<std::size_t>(n) > maxBytes;
  // A malformed message is still reported as a packet, so the caller can drop it and keep reading.
  // Every descriptor that came with it is closed here.
  if (cut || files.size() > 1) {
    for (int fd : files) ::close(fd);
    out.malformed = true;
    return ReceiveResult::packet;
  }
  // Ownership of the single descriptor passes to out.fd.
  if (!files.empty()) out.fd.reset(files.front());
  buffer.resize(static_cast<std::size_t>(n));
  out.bytes = std::move(buffer);
  return ReceiveResult::packet;
}

}  // namespace cw::vcam
