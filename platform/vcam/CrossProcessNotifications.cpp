/*
 * Sends short names between processes of the same user through Unix datagram sockets kept in one
 * folder. A listener binds a randomly named, owner-only socket there and runs a thread that polls
 * it together with an eventfd. Each datagram that carries this user's credentials and a valid name
 * is posted to the Scheduler, which then runs every handler observed for that name. A poster sends
 * the name to every socket in the folder owned by the same user and unlinks the ones whose
 * listener is gone. The State is shared with the thread and reached weakly from queued deliveries
 * and cancel tokens.
 */
#include "platform/vcam/CrossProcessNotifications.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/vcam/UniqueFd.h"

namespace cw::vcam {

namespace {

// The receive buffer is one byte larger. A 256-byte datagram therefore arrives whole and fails the
// length check, and anything longer sets MSG_TRUNC.
constexpr std::size_t kMaxName = 255;

bool addressOf(const std::filesystem::path& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  // sun_path needs room for the terminating NUL, so a path as long as the array is refused.
  if (s.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

std::string randomTag() {
  std::random_device rd;
  // Two 32-bit draws give 16 hex digits, which together with the pid keep two listeners in the
  // folder from choosing the same name.
  const std::uint64_t v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  char buf[17];
  std::snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

bool isNotificationName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

int NotificationPoster::post(const std::string& name) const {
  if (!isNotificationName(name)) return 0;
  // One unbound socket sends to every target.
  UniqueFd sock(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!sock) return 0;
  int delivered = 0;
  std::error_code ec;
  // Through ec, a missing or unreadable folder ends the loop with 0 delivered instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".sock") continue;
    struct stat st {};
    // lstat does not follow a symlink named ".sock". Only sockets owned by this effective user
    // receive the name.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) continue;
    sockaddr_un addr;
    if (!addressOf(path, addr)) continue;
    ssize_t n;
    do {
      // MSG_DONTWAIT skips a listener whose queue is full instead of blocking; MSG_NOSIGNAL avoids
      // SIGPIPE. An EINTR retries the same target.
      n = ::sendto(sock.get(), name.data(), name.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    } while (n < 0 && errno == EINTR);
    if (n >= 0) ++delivered;
    else if (errno == ECONNREFUSED) ::unlink(path.c_str());  // its process is gone
  }
  // The count includes this process's own listener when it shares the folder.
  return delivered;
}

struct NotificationListener::State {
  Scheduler& queue;
  std::filesystem::path path;
  UniqueFd sock;
  UniqueFd wake;
  std::thread thread;
  std::mutex mutex;
  std::uint64_t nextID = 1;
  // Several handlers may share a name, and the id picks out one of them for cancelling. Handlers
  // are held by shared_ptr so deliver can copy them out of the lock.
  std::multimap<std::string, std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> handlers;

  explicit State(Scheduler& q) : queue(q) {}

  // Handlers are copied under the lock and called after it is released. A handler may therefore
  // observe or cancel without deadlock, and one cancelled meanwhile still runs once from this
  // copy.
  void deliver(const std::string& name) {
    std::vector<std::shared_ptr<std::function<void()>>> due;
    {
      std::lock_guard lock(mutex);
      auto [from, to] = handlers.equal_range(name);
      for (auto it = from; it != to; ++it) due.push_back(it->second.second);
    }
    for (const auto& h : due) (*h)();
  }

  static void run(const std::shared_ptr<State>& self) {
    char buffer[kMaxName + 1];
    // The buffer has room for the credentials and up to four descriptors; more sets MSG_CTRUNC.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * 4)];
    for (;;) {
      pollfd fds[2] = {{self->sock.get(), POLLIN, 0}, {self->wake.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Any event on the eventfd, which the destructor writes, ends the thread.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      iovec iov{buffer, sizeof(buffer)};
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof(control);
      const ssize_t n = ::recvmsg(self->sock.get(), &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
      if (n < 0) continue;
      bool sameUser = false;
      // SO_PASSCRED makes the kernel attach the sender's credentials, so a datagram without them
      // leaves sameUser false.
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET) continue;
        if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
          ucred cred;
          std::memcpy(&cred, CMSG_DATA(c), sizeof(cred));
          sameUser = cred.uid == ::geteuid();
        } else if (c->cmsg_type == SCM_RIGHTS) {
          // Nobody sends files here; close what came.
          const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
          for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            ::close(fd);
          }
        }
      }
      // A datagram from another user, without credentials, or truncated is dropped; any
      // descriptors in it were already closed above.
      if (!sameUser || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) continue;
      std::string name(buffer, static_cast<std::size_t>(n));
      if (!isNotificationName(name)) continue;
      // The delivery holds the State weakly, so one queued before the listener goes runs nothing
      // after.
      std::weak_ptr<State> weak = self;
      self->queue.post([weak, name] {
        if (auto state = weak.lock()) state->deliver(name);
      });
    }
  }
};

std::unique_ptr<NotificationListener> NotificationListener::open(const std::filesystem::path& notifyFolder,
                                                                 Scheduler& queue, std::string* why) {
  auto state = std::make_shared<State>(queue);
  state->path = notifyFolder / (std::to_string(::getpid()) + "-" + randomTag() + ".sock");
  sockaddr_un addr;
  if (!addressOf(state->path, addr)) {
    if (why) *why = state->path.string() + ": path too long for a socket";
    return nullptr;
  }
  state->sock.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  state->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  const int on = 1;
  if (!state->sock || !state->wake ||
      ::setsockopt(state->sock.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0) {
    if (why) *why = std::string("notification socket: ") + std::strerror(errno);
    return nullptr;
  }
  // umask 0177 gives the socket file mode 0600, so only the owner can send to it. umask is
  // process-wide, so it is restored right after bind.
  const mode_t old = ::umask(0177);
  const int bound = ::bind(state->sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  if (bound != 0) {
    if (why) *why = state->path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // The thread keeps its own reference to the State until it returns.
  state->thread = std::thread([state] { State::run(state); });
  return std::unique_ptr<NotificationListener>(new NotificationListener(std::move(state)));
}

NotificationListener::NotificationListener(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Writing the eventfd wakes poll. Joining before the unlink means nothing is received after the
// socket file is gone.
NotificationListener::~NotificationListener() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(state_->wake.get(), &one, sizeof(one));
  if (state_->thread.joinable()) state_->thread.join();
  ::unlink(state_->path.c_str());
  std::lock_guard lock(state_->mutex);
  state_->handlers.clear();
}

// The returned Cancellable removes only this registration, found by its id. It does nothing once
// the listener is gone or when the registration was already removed.
Cancellable NotificationListener::observe(const std::string& name, std::function<void()> handler) {
  std::uint64_t id;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextID++;
    // Ids only increase, so a cancel never removes another registration under the same name.
    state_->handlers.emplace(name, std::make_pair(id, std::make_shared<std::function<void()>>(std::move(handler))));
  }
  std::weak_ptr<State> weak = state_;
  return Cancellable([weak, name, id] {
    auto state = weak.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    auto [from, to] = state->handlers.equal_range(name);
    for (auto it = from; it != to; ++it) {
      if (it->second.first == id) {
        state->handlers.erase(it);
        return;
      }
    }
  });
}

const std::filesystem::path& NotificationListener::socketPath() const { return state_->path; }

}  // namespace cw::vcam
