// One running copy per user: the first claim wins, later ones are forwarded to it, what a dead
// copy left is taken over, and a peer of another user is refused. The copies are claims in one
// process (a lock taken through two opens conflicts as between processes).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "platform/foundation/SingleInstance.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Role = SingleInstance::Role;

constexpr auto kShortAnswerTimeout = 300ms;

struct Claimed {
  Role role;
  std::string error;
  int taken = 0;  // requests the primary took meanwhile
};

// A later copy's claim, made on a thread of its own while the primary answers here, as its
// main loop would.
Claimed claimWhileAnswering(SingleInstance& primary, const fs::path& folder,
                            SingleInstance::Options options = SingleInstance::Options{}) {
  auto later = std::async(std::launch::async, [&] {
    SingleInstance s = SingleInstance::claim(folder, options);
    return Claimed{s.role(), s.error()};
  });
  int taken = 0;
  while (later.wait_for(0s) != std::future_status::ready) {
    pollfd p{primary.pollFd(), POLLIN, 0};
    if (::poll(&p, 1, 10) > 0) taken += primary.takeRequests();
  }
  Claimed c = later.get();
  c.taken = taken;
  return c;
}

// A socket file that no process listens on any more, as a killed copy leaves it.
void leaveDeadSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ::close(fd);
}

TEST(SingleInstance, TheFirstClaimRunsAndEveryLaterOneIsForwardedToIt) {
  TempDir dir;
  SingleInstance primary = SingleInstance::claim(dir.path());
  ASSERT_EQ(primary.role(), Role::primary) << primary.error();
  EXPECT_EQ(primary.error(), "");
  EXPECT_GE(primary.pollFd(), 0);
  EXPECT_EQ(primary.takeRequests(), 0) << "nobody asked yet";

  for (int copy = 2; copy <= 3; ++copy) {
    const Claimed later = claimWhileAnswering(primary, dir.path());
    EXPECT_EQ(later.role, Role::forwarded) << "copy " << copy << ": " << later.error;
    EXPECT_EQ(later.taken, 1) << "copy " << copy;
  }
  EXPECT_EQ(primary.role(), Role::primary) << "the running copy is otherwise unaffected";
}

TEST(SingleInstance, WhenThePrimaryEndsItsSocketGoesAndTheNextClaimRuns) {
  TempDir dir;
  {
    SingleInstance primary = SingleInstance::claim(dir.path());
    ASSERT_EQ(primary.role(), Role::primary);
    SingleInstance moved = std::move(primary);  // the moved-from one removes nothing
    EXPECT_EQ(primary.pollFd(), -1);
    ASSERT_EQ(moved.role(), Role::primary);
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / SingleInstance::kSocketName)));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / SingleInstance::kSocketName)));
  SingleInstance next = SingleInstance::claim(dir.path());
  EXPECT_EQ(next.role(), Role::primary) << next.error();
}

TEST(SingleInstance, TheLockAndSocketOfADeadCopyAreTakenOver) {
  TempDir dir;
  writeFile(dir.path() / SingleInstance::kLockName, "");  // its lock ended with it
  leaveDeadSocket(dir.path() / SingleInstance::kSocketName);

  SingleInstance primary = SingleInstance::claim(dir.path());
  ASSERT_EQ(primary.role(), Role::primary) << primary.error();
  const Claimed later = claimWhileAnswering(primary, dir.path());
  EXPECT_EQ(later.role, Role::forwarded) << "the new socket answers: " << later.error;
}

TEST(SingleInstance, APeerOfAnotherUserIsRefusedFromEitherSide) {
  const uid_t other = ::geteuid() + 1;
  struct Case {
    const char* name;
    uid_t primaryAccepts, laterAccepts;
    const char* error;  // the later copy's
  };
  const Case cases[] = {
      // The running copy takes requests of `other` only: this one's is closed unanswered.
      {"the running copy refuses the caller", other, ::geteuid(), "did not answer"},
      // The caller trusts a socket of `other` only: it asks nothing of this one.
      {"the caller refuses the running copy", ::geteuid(), other, "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SingleInstance primary = SingleInstance::claim(dir.path(), {c.primaryAccepts, SingleInstance::kDefaultAnswerTimeout});
    ASSERT_EQ(primary.role(), Role::primary);
    const Claimed later = claimWhileAnswering(primary, dir.path(), {c.laterAccepts, kShortAnswerTimeout});
    EXPECT_EQ(later.role, Role::unanswered);
    EXPECT_NE(later.error.find(c.error), std::string::npos) << later.error;
    if (c.primaryAccepts == other) {
      EXPECT_EQ(later.taken, 0) << "a refused peer is not a request";
    }
    EXPECT_EQ(primary.role(), Role::primary);
  }
}

TEST(SingleInstance, ALockHolderThatGivesNoAnswerOfOursEndsTheClaimInTime) {
  struct Case {
    const char* name;
    const char* answer;  // null: a listener that never answers; empty: nothing listens
    const char* error;
  };
  const Case cases[] = {
      {"nothing listens", "", "did not answer"},
      {"a listener that stays silent", nullptr, "did not answer"},
      {"a listener that answers as none of ours", "hello\n", "none of ours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const int lock = ::open((dir.path() / SingleInstance::kLockName).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    int listener = -1;
    std::thread answering;
    if (!c.answer || *c.answer) {
      listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, (dir.path() / SingleInstance::kSocketName).c_str());
      ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ASSERT_EQ(::listen(listener, 4), 0);
      if (c.answer) {
        answering = std::thread([listener, answer = std::string(c.answer)] {
          const int fd = ::accept(listener, nullptr, nullptr);
          if (fd >= 0) {
            EXPECT_EQ(::write(fd, answer.data(), answer.size()), ssize_t(answer.size()));
            ::close(fd);
          }
        });
      }
    }
    const auto began = std::chrono::steady_clock::now();
    SingleInstance later = SingleInstance::claim(dir.path(), {::geteuid(), kShortAnswerTimeout});
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(later.role(), Role::unanswered);
    EXPECT_NE(later.error().find(c.error), std::string::npos) << later.error();
    EXPECT_EQ(later.pollFd(), -1);
    EXPECT_LT(took, 3s);
    if (answering.joinable()) answering.join();
    if (listener >= 0) ::close(listener);
    ::close(lock);
  }
}

TEST(SingleInstance, AFolderWhoseSocketPathIsTooLongLeavesTheCopyUnguarded) {
  TempDir dir;
  const fs::path deep = dir.path() / std::string(120, 'x');
  fs::create_directory(deep);
  SingleInstance s = SingleInstance::claim(deep);
  EXPECT_EQ(s.role(), Role::unguarded);
  EXPECT_NE(s.error().find("too long"), std::string::npos) << s.error();
  EXPECT_EQ(s.pollFd(), -1);
}

}  // namespace
}  // namespace cw::test
