/*
 * Tests for notifications posted between processes through datagram sockets in a shared folder.
 * The first test covers which names are allowed. The second checks that one post reaches every
 * listener socket in the folder, and that handlers run on the listener's queue until their token
 * is cancelled. The third checks that a socket with no receiver is deleted when a post finds it,
 * and that a datagram that is not a valid name is never delivered.
 */
#include "platform/vcam/CrossProcessNotifications.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/foundation/SerialQueue.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

using namespace vcam;

TEST(CrossProcessNotifications, NamesArePlainWords) {
  struct Case {
    std::string name;
    bool ok;
  };
  // Up to 255 ASCII letters, digits, dots, dashes and underscores pass. The empty name, a space, a
  // slash, 256 bytes and a non-ASCII character are refused.
  const Case cases[] = {{"com.cuewright.streamStarted", true}, {"a-b_c.9", true}, {"", false},
                        {"has space", false},                  {"slash/", false}, {std::string(256, 'a'), false},
                        {std::string(255, 'a'), true},         {"é", false}};
  for (const auto& c : cases) EXPECT_EQ(isNotificationName(c.name), c.ok) << c.name;
}

// Waits (bounded) for `count` deliveries recorded under `mutex`.
struct Deliveries {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> names;
  void add(std::string n) {
    std::lock_guard lock(mutex);
    names.push_back(std::move(n));
    cv.notify_all();
  }
  // Returns false if fewer than `count` names arrive within 5 s. The predicate also absorbs
  // spurious wakeups.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return names.size() >= count; });
  }
};

TEST(CrossProcessNotifications, APostReachesEveryListenerOnItsQueueUntilItsTokenGoes) {
  TempDir dir;
  SerialQueue queue("com.cuewright.test.notify");
  Deliveries got;
  auto a = NotificationListener::open(dir.path(), queue);
  auto b = NotificationListener::open(dir.path(), queue);
  ASSERT_TRUE(a && b);
  Cancellable ta = a->observe("com.cuewright.streamStarted", [&] {
    EXPECT_TRUE(queue.isCurrent());
    got.add("a");
  });
  Cancellable tb = b->observe("com.cuewright.streamStarted", [&] { got.add("b"); });
  Cancellable other = b->observe("com.cuewright.streamStopped", [&] { got.add("stopped"); });
  const NotificationPoster poster(dir.path());
  // Two listener sockets are in the folder, so the post reaches two.
  EXPECT_EQ(poster.post("com.cuewright.streamStarted"), 2);
  ASSERT_TRUE(got.waitFor(2));
  ta.cancel();
  // Still 2 after `ta` is cancelled, because the count is of listener sockets reached, not of
  // observers, and `a` stays open.
  EXPECT_EQ(poster.post("com.cuewright.streamStarted"), 2);
  ASSERT_TRUE(got.waitFor(3));
  // Drains any delivery still queued, so a late "a" after the cancel would show up in the check
  // below.
  queue.sync();
  std::lock_guard lock(got.mutex);
  // The first two deliveries can arrive in either order, so only those are sorted. The third must
  // be "b".
  std::sort(got.names.begin(), got.names.begin() + 2);
  EXPECT_EQ(got.names, (std::vector<std::string>{"a", "b", "b"}));
}

TEST(CrossProcessNotifications, ASocketWhoseProcessIsGoneIsRemovedAndOddDatagramsAreIgnored) {
  TempDir dir;
  SerialQueue queue("com.cuewright.test.notify2");
  std::filesystem::path stale;
  {
    // The listener is destroyed at the end of this scope, and the check further down expects its
    // socket file to be gone.
    auto gone = NotificationListener::open(dir.path(), queue);
    stale = gone->socketPath();
  }
  // A bound socket file with nobody behind it.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = (dir.path() / "dead.sock").string();
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  {
    // Binding and then closing leaves a socket file on disk that nothing receives from.
    const int s = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(s);
  }
  EXPECT_FALSE(std::filesystem::exists(stale)) << "a listener removes its own socket";
  Deliveries got;
  auto live = NotificationListener::open(dir.path(), queue);
  Cancellable t = live->observe("x.y", [&] { got.add("x.y"); });
  // Not a name: never delivered.
  const int s = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  const std::string livePath = live->socketPath().string();
  std::memcpy(to.sun_path, livePath.c_str(), livePath.size() + 1);
  ::sendto(s, "x y", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  ::close(s);
  // Only the live listener is reached. The send to dead.sock fails, and the poster deletes that
  // file.
  EXPECT_EQ(NotificationPoster(dir.path()).post("x.y"), 1);
  ASSERT_TRUE(got.waitFor(1));
  EXPECT_FALSE(std::filesystem::exists(path)) << "removed by the post";
  // After the queue drains, the malformed "x y" datagram has still produced no delivery.
  queue.sync();
  EXPECT_EQ(got.names.size(), 1u);
}

}  // namespace
}  // namespace cw::test
