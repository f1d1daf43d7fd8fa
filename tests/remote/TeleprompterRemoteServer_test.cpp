/*
 * Tests the remote server from outside, through the fixture's main loop, its recorded statuses,
 * its log sink and real loopback sockets. A start runs through starting, verifying and then ready,
 * or ends in error. The tests check the key and URL it publishes, how stop and a second start
 * close earlier phones, and how self-test failures and late answers are handled. Two local helpers
 * control timing: SilentListener holds a port without ever answering, and HeldInterfaces blocks
 * the server inside its interface query until the test has set up sockets. handleText is driven
 * directly, without a socket, to test command parsing.
 */
#include "app/remote/TeleprompterRemoteServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "tests/remote/detail/RemoteServerFixture.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;
using TeleprompterRemoteServerTest = RemoteServerFixture;

// Exact status texts the error cases compare against: the timed-out text comes from the
// selfTestTimeout path and the failed text from a refused connection.
constexpr const char* kTimedOut = "Self-test timed out \u2014 check firewall";
constexpr const char* kFailed = "Self-test failed \u2014 check firewall";

// A listening socket of the test's own on 127.0.0.1 that accepts nothing and answers nothing.
class SilentListener {
 public:
  // sin_port is left zero by the value-initialised address, so the kernel picks a free ephemeral
  // port, and getsockname reads that choice back.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    // Connections are still queued by the kernel under the backlog of 8, so a client's connect
    // succeeds even though nobody calls accept.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The port arrives in network byte order and is converted for the tests' use.
    port_ = ntohs(address.sin_port);
  }
  // Closing the listening socket frees the port, which freePort and the port-retry test rely on.
  ~SilentListener() { ::close(fd_); }
  [[nodiscard]] std::uint16_t port() const { return port_; }

  // Takes the first waiting connection and reads it to its end; true when it ended in time.
  bool firstConnectionEnds() {
    // Returns false when no connection has been queued within one second.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return false;
    const int client = ::accept(fd_, nullptr, nullptr);
    bool ended = false;
    char buffer[4096];
    // p is reused for the accepted client. Each pass waits up to a second for data or a close.
    // recv returning 0 (orderly close) or an error counts as ended, and a silent, still-open
    // client leaves ended false once the poll times out.
    while (::poll(&(p = pollfd{client, POLLIN, 0}), 1, 1000) > 0) {
      if (::recv(client, buffer, sizeof buffer, 0) <= 0) {
        ended = true;
        break;
      }
    }
    ::close(client);
    return ended;
  }

 private:
  int fd_;
  std::uint16_t port_;
};

// The probe is destroyed on return, so the port it reported is closed; callers use it as a fixed
// port for the server or as one where a connection is refused.
std::uint16_t freePort() {
  SilentListener probe;
  return probe.port();
}

// An interface list that holds the server's queue when it is first asked (the listener is
// listening by then) until the test releases it.
class HeldInterfaces final : public NetworkInterfaceProvider {
 public:
  // The method is const, so it writes the mutable flags. It wakes waitUntilAsked, then blocks its
  // caller until release() or five seconds have passed, and returns an empty list either way.
  [[nodiscard]] std::vector<NetworkInterfaceAddress> ipv4Addresses() const override {
    std::unique_lock lock(mutex_);
    asked_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return released_; });
    return {};
  }
  // Returns false when nothing has asked within five seconds; the tests ASSERT on this.
  bool waitUntilAsked() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return asked_; });
  }
  // The flag is set under the lock before notifying, so the predicate in ipv4Addresses cannot miss
  // the release.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  // These members are mutable because ipv4Addresses, which waits on them and sets asked_, is
  // const.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool asked_ = false;
  bool released_ = false;
};

// Checks every record for a substring, so a key or raw text anywhere inside a message is caught.
bool anyLogContains(const CapturingLogSink& sink, const std::string& text) {
  for (const LogRecord& r : sink.records())
    if (r.message.find(text) != std::string::npos) return true;
  return false;
}

// docker0 is listed first, yet the expected URL uses eth0's address, so a bridge address is not
// chosen for the URL.
TEST_F(TeleprompterRemoteServerTest, StartGoesThroughVerifyingToReadyWithAURLThatCarriesAFreshKey) {
  interfaces.list = {lanInterface("docker0", "172.17.0.1"), lanInterface("eth0", "192.168.1.20")};
  makeServer();
  // status() returns a callable; the second call reads its current value.
  EXPECT_EQ(server->status()(), ServerStatus::stopped());
  server->start();
  EXPECT_EQ(server->status()(), ServerStatus::stopped()) << "published from the main queue, a moment later";
  startAndWaitUntilReady();

  // statuses is filled by the fixture in the order the server publishes them.
  EXPECT_EQ(statuses, (std::vector<ServerStatus>{ServerStatus::starting(), ServerStatus::verifying(), ServerStatus::ready()}));
  const std::string key = server->accessKey();
  // 22 characters, each from the letters, digits, '-' or '_', as the find_first_not_of check
  // enforces.
  EXPECT_EQ(key.size(), 22u);
  EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
  EXPECT_EQ(server->serverURL()(), "http://192.168.1.20:" + std::to_string(port()) + "/remote?key=" + key);
  EXPECT_TRUE(logs.sink().contains("Self-test passed"));
  EXPECT_FALSE(anyLogContains(logs.sink(), key)) << "the key is never logged";

  // Stop is also published through the main queue, so the loop runs until stopped appears before
  // the test starts again.
  server->stop();
  main.runUntil([&] { return server->status()() == ServerStatus::stopped(); });
  server->start();
  startAndWaitUntilReady();
  EXPECT_NE(server->accessKey(), key);
  // The first 22 characters are exactly the status line "HTTP/1.1 403 Forbidden".
  EXPECT_EQ(httpExchange(port(), pageRequest("/remote?key=" + key)).substr(0, 22), "HTTP/1.1 403 Forbidden")
      << "the key of an earlier start no longer opens the page";
}

TEST_F(TeleprompterRemoteServerTest, WithoutALocalNetworkAddressItIsReadyWithoutAURL) {
  // Both entries are loopback addresses, so no LAN address exists; reaching ready without a URL
  // shows that a missing URL is not an error.
  interfaces.list = {lanInterface("lo", "127.0.0.1"), lanInterface("eth0", "127.0.0.1")};
  makeServer();
  startAndWaitUntilReady();
  EXPECT_EQ(server->serverURL()(), std::nullopt);
}

TEST_F(TeleprompterRemoteServerTest, StartWhileRunningDoesNothingEvenTwiceInOneTurn) {
  // A fixed port makes a second listener collide, which is what the doubled start would expose.
  makeServer(loopbackOptions(), freePort());
  server->start();
  server->start();  // a second listener on the same port would fail
  startAndWaitUntilReady();
  const std::string key = server->accessKey();
  server->start();
  // The loop runs for 50 ms so that anything the third start posted would have shown up in
  // statuses.
  main.runFor(milliseconds(50));
  EXPECT_EQ(statuses, (std::vector<ServerStatus>{ServerStatus::starting(), ServerStatus::verifying(), ServerStatus::ready()}));
  EXPECT_EQ(server->accessKey(), key);
}

TEST_F(TeleprompterRemoteServerTest, APortHeldByAnotherProgramGivesTheListenerErrorAndStartCanTryAgain) {
  auto holder = std::make_unique<SilentListener>();
  // The holder keeps the port bound, so the server's bind fails with the system's "Address already
  // in use" text.
  makeServer(loopbackOptions(), holder->port());
  server->start();
  ASSERT_TRUE(main.runUntil([&] { return server->status()().kind == ServerStatus::Kind::error; }));
  EXPECT_EQ(server->status()(), ServerStatus::error("Listener failed: Address already in use"));
  EXPECT_EQ(server->serverURL()(), std::nullopt);
  EXPECT_TRUE(logs.sink().contains("Listener failed: Address already in use"));

  // Releasing the holder frees the port; the retry binds the same number, as the port() check
  // after it confirms.
  holder.reset();
  startAndWaitUntilReady();
  EXPECT_EQ(port(), server->port());
}

TEST_F(TeleprompterRemoteServerTest, AKeyThatCannotBeMadeIsReportedAsSuchAndStartCanTryAgain) {
  RemoteServerOptions o = loopbackOptions();
  int attempts = 0;
  // The first call returns no key, simulating a missing random source; later calls make a real
  // key.
  o.makeAccessKey = [&attempts]() -> std::optional<std::string> {
    if (++attempts == 1) return std::nullopt;
    return makeRemoteAccessKey();
  };
  makeServer(o);
  server->start();
  ASSERT_TRUE(main.runUntil([&] { return server->status()().kind == ServerStatus::Kind::error; }));
  // The status text and the logged text differ: the status gives the outcome, and the log gives
  // the cause.
  EXPECT_EQ(server->status()(), ServerStatus::error("Failed to generate the access key"));
  EXPECT_TRUE(logs.sink().contains("No random source for the access key"));
  EXPECT_EQ(server->serverURL()(), std::nullopt);
  // A failed start leaves neither a key nor a port behind.
  EXPECT_EQ(server->accessKey(), "");
  EXPECT_EQ(server->listeningPort(), 0);

  startAndWaitUntilReady();
  // Two attempts shows that the retry asked the generator again instead of reusing a stored
  // result.
  EXPECT_EQ(attempts, 2);
}

TEST_F(TeleprompterRemoteServerTest, ASelfTestThatCannotConnectFails) {
  RemoteServerOptions o = loopbackOptions();
  // Nothing listens on a freePort port, so the self-test's connect is refused at once instead of
  // timing out.
  o.selfTestPort = freePort();  // nobody listens there
  makeServer(o);
  server->start();
  ASSERT_TRUE(main.runUntil([&] { return server->status()().kind == ServerStatus::Kind::error; }));
  EXPECT_EQ(server->status()(), ServerStatus::error(kFailed));
  EXPECT_TRUE(logs.sink().contains("Self-test failed: Connection refused"));
  // After the 300 ms wait the status must still be the failure, not the timed-out text.
  main.runFor(milliseconds(300));
  EXPECT_EQ(server->status()(), ServerStatus::error(kFailed)) << "the time-out acts only while verifying";
}

TEST_F(TeleprompterRemoteServerTest, ASelfTestWithoutPongTimesOutAndItsConnectionIsClosed) {
  SilentListener silent;
  RemoteServerOptions o = loopbackOptions();
  // The silent listener lets the self-test connect, but it never sends a pong, so only the timer
  // can end verifying.
  o.selfTestPort = silent.port();
  o.selfTestTimeout = milliseconds(200);
  makeServer(o);
  server->start();
  ASSERT_TRUE(main.runUntil([&] { return server->status()() == ServerStatus::verifying(); }));
  const MonoTime verifyingAt = main.now();
  ASSERT_TRUE(main.runUntil([&] { return server->status()().kind == ServerStatus::Kind::error; }));
  // The error came at least 150 ms after verifying was seen, so the 200 ms timer caused it, not an
  // immediate failure.
  EXPECT_GE(main.now() - verifyingAt, milliseconds(150));
  EXPECT_EQ(server->status()(), ServerStatus::error(kTimedOut));
  EXPECT_TRUE(logs.sink().contains("Self-test timed out"));
  // The accepted self-test connection reads to end-of-stream, so the server closed its side on
  // time-out.
  EXPECT_TRUE(silent.firstConnectionEnds()) << "the self-test's connection is closed";
  EXPECT_FALSE(logs.sink().contains("Self-test passed"));
  EXPECT_FALSE(anyLogContains(logs.sink(), "Self-test failed"));
}

TEST_F(TeleprompterRemoteServerTest, AnAnswerThatArrivesAfterStopNeverOverwritesTheNewerStatus) {
  makeServer();
  server->start();
  ASSERT_TRUE(main.runUntil([&] { return server->status()() == ServerStatus::verifying(); }));
  // The pong is in, its status not yet applied: the main loop is not running meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The test polls the log on the wall clock, because running the main loop would apply the posted
  // ready status. It gives up after two seconds.
  while (!logs.sink().contains("Self-test passed") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  ASSERT_TRUE(logs.sink().contains("Self-test passed"));
  // Stop comes between the pong and its status being applied, so the late ready must be discarded.
  server->stop();
  main.runFor(milliseconds(100));
  EXPECT_EQ(server->status()(), ServerStatus::stopped());
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), ServerStatus::ready()), 0);
}

TEST_F(TeleprompterRemoteServerTest, StopClosesEveryPhoneWithACloseFrameAndStopsListening) {
  interfaces.list = {lanInterface("eth0", "192.168.1.20")};
  makeServer();
  startAndWaitUntilReady();
  auto first = connectPhone();
  auto second = connectPhone();
  ASSERT_EQ(server->connectedCount()(), 2);
  const std::uint16_t listened = port();

  server->stop();
  main.runFor(milliseconds(20));
  for (WebSocketTestClient* phone : {first.get(), second.get()}) {
    const auto close = phone->receive();
    ASSERT_TRUE(close);
    // 0x8 is the WebSocket close opcode; the empty payload means no status code is sent.
    EXPECT_EQ(close->opcode, 0x8);
    EXPECT_EQ(close->payload, "");
    EXPECT_TRUE(waitUntilClosed(*phone));
  }
  EXPECT_EQ(server->status()(), ServerStatus::stopped());
  EXPECT_EQ(server->connectedCount()(), 0);
  EXPECT_EQ(server->serverURL()(), std::nullopt);
  EXPECT_EQ(server->accessKey(), "");
  // The port refuses connections once the listener is closed.
  EXPECT_FALSE(canConnect(listened));
}

TEST_F(TeleprompterRemoteServerTest, ConnectionsOfAnEarlierStartAreClosedAndNeverRegistered) {
  makeServer();
  startAndWaitUntilReady();
  int connectedCalls = 0;
  server->onClientConnected = [&] { ++connectedCalls; };

  // One still sending its head, one upgraded on the server's queue but not yet registered
  // (the main loop has not run since).
  WebSocketTestClient pendingHead;
  ASSERT_TRUE(pendingHead.connect(port()));
  // The request line is never finished, so the head reader is still waiting when stop arrives.
  pendingHead.sendRaw("GET /remote?key=");
  WebSocketTestClient upgraded;
  ASSERT_TRUE(upgraded.connect(port()));
  // The server has completed the handshake, but registration waits for the main loop, which has
  // not run.
  ASSERT_TRUE(upgraded.upgrade(wsTarget()));
  server->stop();

  EXPECT_TRUE(waitUntilClosed(pendingHead));
  EXPECT_TRUE(waitUntilClosed(upgraded));
  // Running the loop would apply any registration posted before stop; none must count.
  main.runFor(milliseconds(20));
  EXPECT_EQ(connectedCalls, 0);
  EXPECT_EQ(server->connectedCount()(), 0);
  EXPECT_EQ(server->status()(), ServerStatus::stopped());
}

TEST_F(TeleprompterRemoteServerTest, StartingAgainAfterAnErrorClosesThePhonesOfTheEarlierStart) {
  SilentListener silent;
  RemoteServerOptions o = loopbackOptions();
  o.selfTestPort = silent.port();
  o.selfTestTimeout = milliseconds(100);
  makeServer(o);
  server->start();
  ASSERT_TRUE(main.runUntil([&] { return server->status()() == ServerStatus::error(kTimedOut); }));
  auto phone = connectPhone();  // the listener of an errored start still runs
  EXPECT_EQ(server->connectedCount()(), 1);

  // The second start must close the phone left from the errored first start before it runs its own
  // self-test.
  server->start();
  EXPECT_TRUE(waitUntilClosed(*phone));
  // The same silent listener makes the new start time out too, and the old phone is no longer
  // counted.
  ASSERT_TRUE(main.runUntil([&] { return server->status()() == ServerStatus::error(kTimedOut) && server->connectedCount()() == 0; }));
}

TEST_F(TeleprompterRemoteServerTest, APhoneWhoseHandshakeResponseCannotBeWrittenIsNeverRegistered) {
  // The server's queue is held while the listener is already listening: the phone's request
  // and its reset are both waiting when the server first reads, so the 101 write must fail.
  HeldInterfaces held;
  RemoteServerOptions o = loopbackOptions();
  o.interfaces = &held;
  // A fixed port lets the phone connect before the server has reported its port, while the server
  // is held.
  const std::uint16_t fixedPort = freePort();
  makeServer(o, fixedPort);
  int connectedCalls = 0;
  server->onClientConnected = [&] { ++connectedCalls; };
  server->start();
  ASSERT_TRUE(held.waitUntilAsked());
  {
    WebSocketTestClient phone;
    ASSERT_TRUE(phone.connect(fixedPort));
    // The access key can already be read here, while the server is still blocked on the interface
    // query.
    phone.sendRaw("GET /ws?key=" + server->accessKey() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                  "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    // The connection is reset right after sending, so the request and the reset both wait for the
    // server.
    phone.reset();
  }
  held.release();
  startAndWaitUntilReady();
  main.runFor(milliseconds(50));
  // The self-test client goes through the same registration, so it accounts for the single call.
  EXPECT_EQ(connectedCalls, 1) << "only the self-test's client";
}

TEST_F(TeleprompterRemoteServerTest, TheSelfTestGetsInPastIdleConnectionsThatFillEverySlot) {
  HeldInterfaces held;
  RemoteServerOptions o = loopbackOptions();
  o.interfaces = &held;
  const std::uint16_t fixedPort = freePort();
  makeServer(o, fixedPort);
  server->start();
  ASSERT_TRUE(held.waitUntilAsked());  // listening; the self-test has not connected yet
  std::vector<std::unique_ptr<WebSocketTestClient>> idle;
  // All 40 connect while the server is blocked, so they sit ahead of the self-test in the accept
  // queue.
  for (int i = 0; i < 40; ++i) {  // more than all 32 slots, waiting to be accepted first
    idle.push_back(std::make_unique<WebSocketTestClient>());
    ASSERT_TRUE(idle.back()->connect(fixedPort));
  }
  held.release();
  startAndWaitUntilReady();
  EXPECT_TRUE(logs.sink().contains("Self-test passed"));
}

TEST_F(TeleprompterRemoteServerTest, MalformedMessagesAreLoggedAndIgnored) {
  makeServer();
  std::vector<RemoteCommand> commands;
  server->onCommand = [&](const RemoteCommand& c) { commands.push_back(c); };
  // Each input fails a different way: not JSON, not an object, wrong case in the type name, a
  // non-string type, no type, a value of the wrong type, a missing value, or a non-whole slot.
  for (const char* text : {"not json", "[1,2]", "42", R"({"type":"TogglePlay"})", R"({"type":7})", R"({})",
                           R"({"type":"setSpeed","value":"75"})", R"({"type":"setSpeed"})",
                           R"({"type":"loadSlot","value":2.5})"}) {
    SCOPED_TRACE(text);
    logs.sink().clear();
    // handleText is called without any socket, so parsing is tested on its own.
    server->handleText(text);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(anyLogContains(logs.sink(), "Ignored a message that is not a command"));
    // The raw message text must not be echoed into the logs.
    EXPECT_FALSE(anyLogContains(logs.sink(), text));
  }
  // An unknown extra field does not stop a valid command.
  server->handleText(R"({"type":"setSpeed","value":75,"extra":true})");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].kind, RemoteCommand::Kind::setSpeed);
  EXPECT_EQ(commands[0].value, 75);
}

TEST_F(TeleprompterRemoteServerTest, BroadcastWithoutPhonesSendsNothingAndDestructionWhileRunningIsClean) {
  makeServer();
  startAndWaitUntilReady();
  // Broadcasting an empty RemoteState before any phone has connected must do nothing.
  server->broadcast(RemoteState{});
  auto phone = connectPhone();
  server.reset();  // sockets closed at once; nothing posted afterwards runs
  main.runFor(milliseconds(20));
  // The phone sees the peer close because the destructor closed the server's sockets.
  EXPECT_TRUE(main.runUntil([&] { return phone->peerClosed(); }));
}

}  // namespace
}  // namespace cw::test
