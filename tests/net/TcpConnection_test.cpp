/*
 * Runs TcpConnection over loopback sockets. The fixture's listener hands each accepted connection
 * to the test's callback. The test's own side is a raw descriptor driven with connectTo, sendAll
 * and readToEnd. Connection callbacks report through signals, which the test waits on. Work on a
 * connection from the test thread is posted to the fixture's queue, and queue.sync waits for it to
 * finish. The tests cover echo, peer addresses, output larger than the socket takes, graceful and
 * cancelled closes, write completion and failure, and outgoing connects.
 */
#include "platform/net/TcpConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/net/detail/LoopbackSockets.h"

namespace cw::test {
namespace {

using TcpConnectionTest = LoopbackListenerFixture;

// Byte i is 'a' + (i * 7 + i / 4096) % 26, so i = 0 gives 'a', i = 1 gives 'h' and i = 4096 gives
// 'v'. The i / 4096 term shifts each 4 KiB block, so blocks differ and a lost or swapped chunk
// changes the result.
std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return out;
}

TEST_F(TcpConnectionTest, BytesGoBothWays) {
  const std::uint16_t port = listen([](std::shared_ptr<TcpConnection> c) {
    // The callback holds only a weak pointer, so it does not keep its own connection alive.
    std::weak_ptr<TcpConnection> weak = c;
    c->start({.received = [weak](std::span<const std::uint8_t> bytes) {
      if (auto self = weak.lock()) self->write(std::string(bytes.begin(), bytes.end()));
    }});
  });
  const int fd = connectTo(port);
  sendAll(fd, "hello");
  char reply[5];
  // MSG_WAITALL blocks until all five echoed bytes have arrived.
  ASSERT_EQ(::recv(fd, reply, sizeof reply, MSG_WAITALL), 5);
  EXPECT_EQ(std::string(reply, 5), "hello");
  ::close(fd);
}

TEST_F(TcpConnectionTest, ConnectionsKnowTheirPeersAddress) {
  const std::uint16_t port = listen([this](std::shared_ptr<TcpConnection> c) { signals.note("peer " + c->peerAddress()); });
  const int fd = connectTo(port);
  EXPECT_TRUE(signals.waitFor("peer 127.0.0.1"));
  ::close(fd);
  // Run on the queue. peerAddress is known as soon as connect returns, before any connected
  // report.
  queue.post([&] { EXPECT_EQ(TcpConnection::connect(poller, "127.0.0.1", port)->peerAddress(), "127.0.0.1"); });
  queue.sync();
}

TEST_F(TcpConnectionTest, OutputLargerThanTheSocketTakesArrivesWholeAndInOrder) {
  const std::string big = pattern(8 * 1024 * 1024);
  std::atomic<std::size_t> unsentRightAfterWrite{0};
  const std::uint16_t port = listen([&](std::shared_ptr<TcpConnection> c) {
    c->start({});
    c->write(big);
    // Read straight after write: a nonzero count shows that write kept the rest to send later and
    // did not block.
    unsentRightAfterWrite = c->unsentBytes();
    c->close();
  });
  const int fd = connectTo(port);
  // Starts true so that only readToEnd can clear it.
  bool reset = true;
  const std::string got = readToEnd(fd, &reset, 4096);  // small reads: many short writes
  ::close(fd);
  EXPECT_GT(unsentRightAfterWrite.load(), 0u) << "the socket took everything at once; the test proves nothing";
  EXPECT_FALSE(reset);
  ASSERT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
}

TEST_F(TcpConnectionTest, GracefulCloseDeliversTheLastResponseEvenWithUnreadInput) {
  // Closing a socket with unread input makes the system send a reset, which can destroy the
  // response still on its way; close() must not.
  const std::string response = pattern(1024 * 1024);
  const std::uint16_t port = listen([&](std::shared_ptr<TcpConnection> c) {
    c->start({.closed = [this] { signals.note("closed"); }});
    c->write(response);
    c->close();
  });
  const int fd = connectTo(port);
  // 256 KiB that the server never reads, so its socket still has unread input when close is
  // called.
  sendAll(fd, std::string(256 * 1024, 'x'));
  bool reset = true;
  const std::string got = readToEnd(fd, &reset);
  EXPECT_FALSE(reset);
  EXPECT_TRUE(got == response);
  EXPECT_EQ(signals.count("closed"), 0u) << "the socket waits for the peer to finish";
  ::close(fd);
  EXPECT_TRUE(signals.waitFor("closed"));
}

TEST_F(TcpConnectionTest, APeerThatFinishesIsReportedAndCanStillBeAnswered) {
  const std::uint16_t port = listen([this](std::shared_ptr<TcpConnection> c) {
    std::weak_ptr<TcpConnection> weak = c;
    c->start({.received = [this](std::span<const std::uint8_t> b) { signals.note(std::string(b.begin(), b.end())); },
              .peerClosed = [this, weak] {
                signals.note("peer closed");
                if (auto self = weak.lock()) {
                  self->write("bye");
                  self->close();
                }
              },
              .closed = [this] { signals.note("closed"); }});
  });
  const int fd = connectTo(port);
  sendAll(fd, "last words");
  ::shutdown(fd, SHUT_WR);
  EXPECT_EQ(readToEnd(fd), "bye");
  EXPECT_TRUE(signals.waitFor("closed"));
  EXPECT_EQ(signals.count("last words"), 1u);
  EXPECT_EQ(signals.count("peer closed"), 1u);
  ::close(fd);
}

TEST_F(TcpConnectionTest, CancelClosesAtOnceReportsClosedOnceAndIgnoresLaterWrites) {
  std::shared_ptr<TcpConnection> server;
  const std::uint16_t port = listen([&](std::shared_ptr<TcpConnection> c) {
    server = c;
    c->start({.failed = [this](const std::string&) { signals.note("failed"); },
              .closed = [this] { signals.note("closed"); }});
    signals.note("accepted");
  });
  const int fd = connectTo(port);
  ASSERT_TRUE(signals.waitFor("accepted"));
  queue.post([&] {
    // A second cancel and a write after cancel must be harmless, and closed must still be reported
    // once.
    server->cancel();
    server->cancel();
    server->write("too late");
    EXPECT_FALSE(server->isOpen());
  });
  // The test side sees end of stream with no bytes.
  EXPECT_EQ(readToEnd(fd), "");
  EXPECT_TRUE(signals.waitFor("closed"));
  queue.sync();
  EXPECT_EQ(signals.count("closed"), 1u);
  // A cancel is not reported as a failure.
  EXPECT_EQ(signals.count("failed"), 0u);
  ::close(fd);
}

TEST_F(TcpConnectionTest, AWriteReportsDoneOnceTheSystemHasTakenItsLastByte) {
  const std::string big = pattern(8 * 1024 * 1024);
  std::atomic<bool> reportedInsideWrite{false};
  const std::uint16_t port = listen([&](std::shared_ptr<TcpConnection> c) {
    c->start({});
    c->write("small", [this](bool written) { signals.note(written ? "small written" : "small failed"); });
    c->write(big, [this](bool written) { signals.note(written ? "big written" : "big failed"); });
    // Checked inside the callback: write's done must not have run yet.
    reportedInsideWrite = signals.count("small written") > 0;
    signals.note("wrote");
  });
  const int fd = connectTo(port);
  ASSERT_TRUE(signals.waitFor("small written"));
  EXPECT_FALSE(reportedInsideWrite.load()) << "reported from a later turn of the queue";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(signals.count("big written"), 0u) << "the peer has read nothing yet";
  char buffer[64 * 1024];
  std::size_t got = 0;
  // Reads the 5 bytes of "small" plus all of big before expecting "big written".
  while (got < 5 + big.size()) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  EXPECT_TRUE(signals.waitFor("big written"));
  EXPECT_EQ(signals.count("small failed") + signals.count("big failed"), 0u);
  ::close(fd);
}

TEST_F(TcpConnectionTest, AWriteThatTheConnectionCannotFinishReportsFailureBeforeClosed) {
  enum class Ending { peerResetFirst, cancelledWithOutputLeft, writtenAfterClose };
  // Each round uses one of three endings: the peer resets before anything is written, the
  // connection is cancelled with output left, or the write comes after close.
  for (const Ending ending : {Ending::peerResetFirst, Ending::cancelledWithOutputLeft, Ending::writtenAfterClose}) {
    SCOPED_TRACE(static_cast<int>(ending));
    Signals outcome;
    std::shared_ptr<TcpConnection> held;
    const std::uint16_t port = listen([&](std::shared_ptr<TcpConnection> accepted) {
      held = std::move(accepted);
      outcome.note("accepted");
    });
    const int fd = connectTo(port);
    ASSERT_TRUE(outcome.waitFor("accepted"));
    if (ending == Ending::peerResetFirst) {
      // Linger on with zero seconds makes close send a reset instead of a normal finish.
      const linger reset{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(fd);
    }
    queue.post([&] {
      held->start({.closed = [&outcome] { outcome.note("closed"); }});
      if (ending == Ending::writtenAfterClose) held->close();
      // More than the socket takes at once, so a cancel finds output left.
      held->write(pattern(8 * 1024 * 1024), [&outcome](bool written) { outcome.note(written ? "written" : "not written"); });
      if (ending == Ending::cancelledWithOutputLeft) held->cancel();
    });
    ASSERT_TRUE(outcome.waitFor("not written"));
    if (ending != Ending::writtenAfterClose) {
      ASSERT_TRUE(outcome.waitFor("closed"));
      // Checks the order: the position of "not written" in the record must come before that of
      // "closed".
      EXPECT_TRUE(outcome.waitFor([](const std::vector<std::string>& seen) {
        return std::find(seen.begin(), seen.end(), "not written") < std::find(seen.begin(), seen.end(), "closed");
      }));
    }
    // A final cancel, harmless whether or not the connection is already closed.
    queue.post([&] { held->cancel(); });
    queue.sync();
    EXPECT_EQ(outcome.count("written"), 0u);
    EXPECT_EQ(outcome.count("not written"), 1u);
    // In peerResetFirst the descriptor was already closed above.
    if (ending != Ending::peerResetFirst) ::close(fd);
    queue.post([&] {
      // Releases the connection and stops this round's listener on the queue before the next round
      // calls listen again.
      held.reset();
      listener->cancel();
    });
    queue.sync();
  }
}

TEST_F(TcpConnectionTest, AnOutgoingConnectionExchangesBytes) {
  const std::uint16_t port = listen([](std::shared_ptr<TcpConnection> c) {
    std::weak_ptr<TcpConnection> weak = c;
    c->start({.received = [weak](std::span<const std::uint8_t> bytes) {
      if (auto self = weak.lock()) self->write("re:" + std::string(bytes.begin(), bytes.end()));
    }});
  });
  std::shared_ptr<TcpConnection> client;
  queue.post([&] {
    client = TcpConnection::connect(poller, "127.0.0.1", port);
    client->write("ping");  // queued until connected
    client->start({.connected = [this] { signals.note("connected"); },
                   .received = [this](std::span<const std::uint8_t> b) { signals.note(std::string(b.begin(), b.end())); }});
  });
  EXPECT_TRUE(signals.waitFor("connected"));
  EXPECT_TRUE(signals.waitFor("re:ping"));
  queue.post([&] { client->cancel(); });
  queue.sync();
}

TEST_F(TcpConnectionTest, AConnectionNobodyAcceptsFailsWithTheSystemsDescription) {
  const std::uint16_t port = listen([](std::shared_ptr<TcpConnection>) {});
  // The listener is cancelled first, so the port has nothing listening when the connect arrives.
  queue.post([this] { listener->cancel(); });
  std::shared_ptr<TcpConnection> client;
  queue.post([&] {
    client = TcpConnection::connect(poller, "127.0.0.1", port);
    client->start({.connected = [this] { signals.note("connected"); },
                   .failed = [this](const std::string& d) { signals.note("failed: " + d); },
                   .closed = [this] { signals.note("closed"); }});
  });
  EXPECT_TRUE(signals.waitFor("closed"));
  // The failure text is the system's description of the refused connection.
  EXPECT_EQ(signals.count("failed: Connection refused"), 1u);
  EXPECT_EQ(signals.count("connected"), 0u);
}

}  // namespace
}  // namespace cw::test
