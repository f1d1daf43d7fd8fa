/*
 * Decides at startup whether this process becomes the one running copy for its folder or hands
 * over to a copy already running. claim tries a non-blocking exclusive flock on the lock file.
 * While another process holds it, claim asks that copy over the socket through askRunningCopy,
 * every 20 ms, until it gets an answer, a refusal or the deadline. The winner removes any leftover
 * socket, then binds and listens on it. The object owns its two descriptors and the socket path,
 * which move rather than copy. When the listening socket is readable, takeRequests writes kAnswer
 * to each waiting peer of the expected user.
 */
#include "platform/foundation/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace cw {

namespace {

using SteadyTime = std::chrono::steady_clock;
// Pause between rounds that found the lock held and nobody answering; with the default 5000 ms
// timeout that makes at most about 250 rounds.
constexpr auto kRetryInterval = std::chrono::milliseconds(20);
constexpr int kBacklog = 8;

// Reads errno at once, so it must be called before any other system call can overwrite errno.
std::string lastError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool peerIs(int fd, uid_t uid) {
  ucred cred{};
  socklen_t size = sizeof cred;
  // A failed call or a short credential block counts as a stranger, never as a match.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred && cred.uid == uid;
}

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the terminating NUL too; claim has already checked that the path is shorter than
  // sun_path.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// answered: the copy wrote kAnswer; notYet: ask again; refused: stop, with the reason left in why.
enum class Asked { answered, notYet, refused };

// One attempt to reach the running copy; `why` says what refused means.
Asked askRunningCopy(const sockaddr_un& address, uid_t peerUid, SteadyTime::time_point deadline, std::string& why) {
  // Non-blocking, so connect fails at once, rather than waiting, when the listener's backlog is
  // full.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = lastError("socket");
    return Asked::refused;
  }
  // Not listening yet, gone, or its queue full: the lock holder is starting or ending.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return Asked::notYet;
  }
  if (!peerIs(fd, peerUid)) {
    ::close(fd);
    why = "the socket in the folder belongs to another user";
    return Asked::refused;
  }
  std::string answer;
  Asked result = Asked::notYet;
  // Each read asks only for the bytes still missing, so extra bytes from a peer never join the
  // comparison.
  while (answer.size() < SingleInstance::kAnswer.size()) {
    // Every attempt shares the claim's single deadline, so all rounds together stay within
    // answerTimeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyTime::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout (0) or a poll error ends the attempt with whatever has been read.
    if (ready <= 0) break;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, SingleInstance::kAnswer.size() - answer.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // closed unanswered: it may be ending; ask again
    answer.append(buffer, std::size_t(n));
  }
  // Any non-empty reply other than the whole kAnswer, including a prefix cut short, is refused; an
  // empty one stays notYet.
  if (answer == SingleInstance::kAnswer) {
    result = Asked::answered;
  } else if (!answer.empty()) {
    why = "the socket in the folder answered as none of ours";
    result = Asked::refused;
  }
  ::close(fd);
  return result;
}

}  // namespace

SingleInstance SingleInstance::claim(const std::filesystem::path& folder, Options options) {
  const std::string lockPath = (folder / kLockName).string();
  const std::string socketPath = (folder / kSocketName).string();
  // Leaves room for the NUL: with Linux's 108-byte sun_path, a 107-character path fits and a
  // 108-character one does not.
  if (socketPath.size() >= sizeof(sockaddr_un::sun_path))
    return {Role::unguarded, "the socket path is too long: " + socketPath};
  // O_NOFOLLOW refuses a link at the lock's name; only the file's lock is used, never its
  // contents.
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd < 0) return {Role::unguarded, lastError("cannot open " + lockPath)};
  const sockaddr_un address = addressOf(socketPath);
  const auto deadline = SteadyTime::now() + options.answerTimeout;
  std::string why;
  for (;;) {
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // Built before close, so that lastError reads the errno left by flock.
      SingleInstance failed{Role::unguarded, lastError("cannot lock " + lockPath)};
      ::close(lockFd);
      return failed;
    }
    const Asked asked = askRunningCopy(address, options.peerUid, deadline, why);
    // Stops on an answer or a refusal, or once the deadline has passed even though the holder may
    // still be starting.
    if (asked != Asked::notYet || SteadyTime::now() >= deadline) {
      ::close(lockFd);
      if (asked == Asked::answered) return {Role::forwarded, {}};
      return {Role::unanswered, asked == Asked::refused ? why : "the running copy did not answer"};
    }
    std::this_thread::sleep_for(kRetryInterval);
  }

  // The lock is ours: whatever socket lies there is a dead copy's.
  SingleInstance primary{Role::primary, {}};
  // Set here so that primary.close() on the failure paths below releases the lock.
  primary.peerUid_ = options.peerUid;
  primary.lockFd_ = lockFd;
  // bind fails on an existing path, so a dead copy's socket must go first; ENOENT means nothing
  // was there.
  if (::unlink(socketPath.c_str()) != 0 && errno != ENOENT) {
    primary.close();
    return {Role::unguarded, lastError("cannot remove " + socketPath)};
  }
  // Non-blocking, so accept4 in takeRequests returns EAGAIN instead of waiting once nobody is
  // queued.
  const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd, kBacklog) != 0) {
    std::string failure = lastError("cannot listen on " + socketPath);
    if (listenFd >= 0) ::close(listenFd);
    primary.close();
    return {Role::unguarded, std::move(failure)};
  }
  // Set only after listen succeeds, so close() unlinks the socket only when this object bound it.
  primary.listenFd_ = listenFd;
  primary.socketPath_ = socketPath;
  return primary;
}

// The moved-from object keeps its role but has -1 descriptors and an empty path, so its destructor
// releases nothing.
SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : role_(other.role_),
      error_(std::move(other.error_)),
      peerUid_(other.peerUid_),
      lockFd_(std::exchange(other.lockFd_, -1)),
      listenFd_(std::exchange(other.listenFd_, -1)),
      socketPath_(std::move(other.socketPath_)) {
  other.socketPath_.clear();
}

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept {
  if (this != &other) {
    // Releases this object's own socket and lock before taking over the other's.
    close();
    role_ = other.role_;
    error_ = std::move(other.error_);
    peerUid_ = other.peerUid_;
    lockFd_ = std::exchange(other.lockFd_, -1);
    listenFd_ = std::exchange(other.listenFd_, -1);
    socketPath_ = std::move(other.socketPath_);
    other.socketPath_.clear();
  }
  return *this;
}

SingleInstance::~SingleInstance() { close(); }

void SingleInstance::close() {
  // Unlinked while the lock is still held, so that it never removes a successor's socket.
  if (listenFd_ >= 0) {
    ::unlink(socketPath_.c_str());
    ::close(listenFd_);
    listenFd_ = -1;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

int SingleInstance::takeRequests() {
  int taken = 0;
  if (listenFd_ < 0) return taken;
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // ECONNABORTED: a connection dropped before it was accepted; go on to the next.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return taken;  // EAGAIN: nobody else waits
    }
    if (peerIs(fd, peerUid_)) {
      // A fresh socket's buffer takes these few bytes whole.
      if (::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL) == ssize_t(kAnswer.size())) ++taken;
    }
    ::close(fd);
  }
}

}  // namespace cw
