// SingleInstance: one running copy of the application per user, over a private folder
// (UserRuntimeFolder). The copy that claims the folder first holds an exclusive lock on
// "instance.lock" and listens on "instance.sock", a Unix stream socket. A later copy finds
// the lock held, connects, and is answered once the running copy has taken its request to
// come forward. A lock ends with its process, so what a dead copy left behind is taken over
// by the next claim. Both ends check the other with SO_PEERCRED: only copies of one user
// talk to each other.
//
//   SingleInstance instance = SingleInstance::claim(folder);
//   if (instance.role() == SingleInstance::Role::forwarded) return 0;  // the running copy comes forward
//   // ... when instance.pollFd() is readable:
//   if (instance.takeRequests() > 0) comeForward();
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace cw {

class SingleInstance {
 public:
  enum class Role {
    primary,     // this copy runs: it holds the lock and listens
    forwarded,   // another copy runs and has taken the request to come forward
    unanswered,  // another copy holds the lock but gave no answer of ours in time
    unguarded,   // the lock or the socket could not be used: nothing keeps a second copy out
  };

  static constexpr std::string_view kLockName = "instance.lock";
  static constexpr std::string_view kSocketName = "instance.sock";
  // What the running copy answers once it has taken a request.
  static constexpr std::string_view kAnswer = "cuewright: coming forward\n";
  static constexpr std::chrono::milliseconds kDefaultAnswerTimeout{5000};

  struct Options {
    uid_t peerUid = ::geteuid();  // the only user whose copies may talk to this one
    std::chrono::milliseconds answerTimeout = kDefaultAnswerTimeout;
  };

  // Any thread. `folder` must be private (ensurePrivateFolder). Blocks while another copy
  // is asked, at most `answerTimeout`; returns at once when this copy becomes the primary.
  [[nodiscard]] static SingleInstance claim(const std::filesystem::path& folder, Options options);
  [[nodiscard]] static SingleInstance claim(const std::filesystem::path& folder) { return claim(folder, Options{}); }

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&& other) noexcept;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  // The primary removes its socket, then lets the lock go.
  ~SingleInstance();

  [[nodiscard]] Role role() const { return role_; }
  // Why the role is unanswered or unguarded; empty otherwise.
  [[nodiscard]] const std::string& error() const { return error_; }
  // The primary's listening socket, readable while a copy waits; -1 in the other roles.
  [[nodiscard]] int pollFd() const { return listenFd_; }
  // The primary's thread; never blocks. Answers every copy waiting now and returns how many
  // there were; a peer of another user is closed unanswered and not counted.
  int takeRequests();

 private:
  SingleInstance(Role role, std::string error) : role_(role), error_(std::move(error)) {}
  void close();

  Role role_;
  std::string error_;
  uid_t peerUid_ = 0;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::filesystem::path socketPath_;
};

}  // namespace cw
