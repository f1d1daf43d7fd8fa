/*
 * Tests TcpListener through the fixture's serial queue and poller. Each test posts listener work
 * to the queue and calls sync before asserting, so the callbacks have already run on the queue
 * thread. The tests cover accepting on a free port, bind failures reported with the system's error
 * text, cancel refusing new connections, and rebinding a port right after cancel.
 */
#include "platform/net/TcpListener.h"

#include <gtest/gtest.h>

#include "tests/net/detail/LoopbackSockets.h"

namespace cw::test {
namespace {

using TcpListenerTest = LoopbackListenerFixture;

TEST_F(TcpListenerTest, ListensOnAnyFreePortAndHandsOverEachConnection) {
  // Port 0 asks for any free port and the ready callback reports the real one, so a 0 result means
  // ready never ran.
  const std::uint16_t port = listen([this](std::shared_ptr<TcpConnection> c) {
    c->start({});
    signals.note("accepted");
  });
  ASSERT_NE(port, 0);
  const int a = connectTo(port);
  const int b = connectTo(port);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Each accepted connection notes "accepted" once, so two entries prove both client connects
  // reached onAccept; waitFor gives up after kWait.
  EXPECT_TRUE(signals.waitFor([](const auto& seen) { return seen.size() == 2; }));
  ::close(a);
  ::close(b);
}

TEST_F(TcpListenerTest, APortHeldByAnotherListenerFailsWithTheSystemsDescription) {
  const std::uint16_t port = listen([](std::shared_ptr<TcpConnection>) {});
  std::string description;
  bool ready = false;
  queue.post([&] {
    auto second = TcpListener::create(poller);
    second->start("127.0.0.1", port,
                  {.ready = [&](std::uint16_t) { ready = true; },
                   .failed = [&](const std::string& d) { description = d; }});
  });
  // Sync lets the posted start finish, so ready and description have been written before they are
  // read; the by-reference captures stay valid until here.
  queue.sync();
  EXPECT_FALSE(ready);
  // The failed callback gets the system's text for the bind error, here the one for EADDRINUSE,
  // and ready must not fire.
  EXPECT_EQ(description, "Address already in use");
}

TEST_F(TcpListenerTest, AnAddressThatIsNoIPv4LiteralFails) {
  std::string description;
  queue.post([&] {
    auto listener = TcpListener::create(poller);
    // "localhost" is a host name, not a dotted IPv4 literal, so start fails with the text for
    // EINVAL instead of resolving it.
    listener->start("localhost", 0, {.failed = [&](const std::string& d) { description = d; }});
  });
  queue.sync();
  EXPECT_EQ(description, "Invalid argument");
}

TEST_F(TcpListenerTest, CancelStopsListeningSoConnectionsAreRefused) {
  const std::uint16_t port = listen([](std::shared_ptr<TcpConnection> c) { c->cancel(); });
  // This proves the listener accepted before cancel; the accept handler cancels each connection at
  // once.
  ASSERT_TRUE(canConnectNow(port));
  queue.post([this] { listener->cancel(); });
  queue.sync();
  // After cancel nothing listens on the loopback port, so connect is refused and connectTo returns
  // -1.
  EXPECT_EQ(connectTo(port), -1);
}

TEST_F(TcpListenerTest, ThePortCanBeBoundAgainRightAfterCancelWithConnectionsInTimeWait) {
  const std::uint16_t port = listen([](std::shared_ptr<TcpConnection> c) { c->cancel(); });
  // The server closes first, so its side of the connection lingers in TIME_WAIT.
  const int fd = connectTo(port);
  ASSERT_GE(fd, 0);
  // readToEnd returns once the server has closed, which leaves the server's side in TIME_WAIT on
  // this port.
  readToEnd(fd);
  ::close(fd);
  // Both posts run in order on the serial queue, so the old listener is cancelled before the new
  // one binds.
  queue.post([this] { listener->cancel(); });
  bool ready = false;
  queue.post([&] {
    auto again = TcpListener::create(poller);
    again->start("127.0.0.1", port, {.ready = [&](std::uint16_t) { ready = true; }});
    // Cancelling in the same task releases the port again; ready alone shows the rebind succeeded
    // despite TIME_WAIT.
    again->cancel();
  });
  queue.sync();
  EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace cw::test
