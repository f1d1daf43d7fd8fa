// The remote server's limits on real loopback sockets: each one closes the connection that
// exceeds it and leaves the server and the other phones running.
#include <gtest/gtest.h>

#include <vector>

#include "app/remote/CommandRateLimiter.h"
#include "app/remote/ConnectionSlots.h"
#include "app/remote/TeleprompterRemoteServer.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/remote/detail/RemoteServerFixture.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;

RemoteState someState(double speed) {
  RemoteState state;
  state.speed = speed;
  state.fontSize = 40;
  state.slots = {true, false, false, false, false};
  return state;
}

class TeleprompterRemoteServerLimitsTest : public RemoteServerFixture {
 protected:
  // The phone still gets what is broadcast.
  void expectStillServed(WebSocketTestClient& phone, double speed) {
    server->broadcast(someState(speed));
    const auto message = nextMessage(phone);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->opcode, 0x1);
    EXPECT_NE(message->payload.find("\"speed\":" + std::to_string(static_cast<int>(speed))), std::string::npos);
  }
};

TEST_F(TeleprompterRemoteServerLimitsTest, AFrameOverThePayloadLimitOrWithAForbiddenLengthClosesOnlyThatPhone) {
  makeServer();
  startAndWaitUntilReady();
  auto steady = connectPhone();
  const struct {
    const char* name;
    std::string header;
  } cases[] = {
      // Only the header is sent: the length alone must close it.
      {"64 KiB + 1 announced", WebSocketTestClient::frame(0x1, std::string(64 * 1024 + 1, 'x')).substr(0, 14)},
      {"top bit of the 64-bit length", std::string("\x81\xFF\x80\x00\x00\x00\x00\x00\x00\x01", 10) + "mask"},
  };
  double speed = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rogue = connectPhone();
    rogue->sendRaw(c.header);
    EXPECT_TRUE(waitUntilClosed(*rogue));
    EXPECT_TRUE(main.runUntil([&] { return server->connectedCount()() == 1; }));
    expectStillServed(*steady, ++speed);
  }
  // Exactly at the limit is fine.
  static_assert(sizeof(R"({"type":"reset"})") - 1 == 16);
  steady->sendText(std::string(64 * 1024 - 16, ' ') + R"({"type":"reset"})");
  expectStillServed(*steady, ++speed);
  EXPECT_EQ(server->status()(), ServerStatus::ready());
}

TEST_F(TeleprompterRemoteServerLimitsTest, ASlowRequestHeadIsClosedAfterTheLimitButAnUpgradedPhoneIsNot) {
  RemoteServerOptions o = loopbackOptions();
  o.requestHeadTimeout = milliseconds(200);
  makeServer(o);
  startAndWaitUntilReady();
  auto phone = connectPhone();

  WebSocketTestClient slow;
  ASSERT_TRUE(slow.connect(port()));
  const MonoTime connectedAt = main.now();
  slow.sendRaw("GET /remote?key=" + server->accessKey() + " HTTP/1.1\r\n");
  ASSERT_TRUE(waitUntilClosed(slow));
  EXPECT_GE(main.now() - connectedAt, milliseconds(150));
  EXPECT_EQ(slow.buffered(), "") << "closed without a response";

  main.runFor(milliseconds(100));  // the phone has been idle past the limit
  expectStillServed(*phone, 42);
}

TEST_F(TeleprompterRemoteServerLimitsTest, AHeadOverSixteenKilobytesIsClosedWithoutAResponse) {
  makeServer();
  startAndWaitUntilReady();
  const std::string request =
      "GET /remote?key=" + server->accessKey() + " HTTP/1.1\r\nX-Filler: " + std::string(16 * 1024, 'a') + "\r\n\r\n";
  EXPECT_EQ(httpExchange(port(), request), "");
  const std::string fits = "GET /remote?key=" + server->accessKey() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " +
                           std::string(15 * 1024, 'a') + "\r\n\r\n";
  EXPECT_TRUE(httpExchange(port(), fits).starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(TeleprompterRemoteServerLimitsTest, AHostHoldingIdleConnectionsKeepsOnlyEightAndNeverLocksAPhoneOut) {
  makeServer();
  startAndWaitUntilReady();
  main.runFor(milliseconds(20));  // the self-test's connection finishes its close
  const std::size_t perPeer = ConnectionLimits::kMaxWithoutKeyPerPeer;
  std::vector<std::unique_ptr<WebSocketTestClient>> idle;
  for (std::size_t i = 0; i < 40; ++i) {  // more than all 32 slots, from the phones' own address
    idle.push_back(std::make_unique<WebSocketTestClient>());
    ASSERT_TRUE(idle.back()->connect(port()));
  }
  const auto stillOpen = [&] {
    std::size_t open = 0;
    for (auto& c : idle) open += !c->peerClosed();
    return open;
  };
  ASSERT_TRUE(main.runUntil([&] { return stillOpen() == perPeer; })) << stillOpen() << " still open";
  for (std::size_t i = idle.size() - perPeer; i < idle.size(); ++i) EXPECT_FALSE(idle[i]->peerClosed()) << "the newest stay";

  auto phone = connectPhone();  // its connection, without the key at first, pushes out the oldest
  expectStillServed(*phone, 12);
  EXPECT_TRUE(main.runUntil([&] { return stillOpen() == perPeer - 1; }));
  EXPECT_EQ(server->connectedCount()(), 1);
}

TEST_F(TeleprompterRemoteServerLimitsTest, WithThirtyTwoPhonesConnectedTheNextConnectionIsClosedAtOnce) {
  makeServer();
  startAndWaitUntilReady();
  main.runFor(milliseconds(20));  // the self-test's connection finishes its close
  std::vector<std::unique_ptr<WebSocketTestClient>> phones;
  for (std::size_t i = 0; i < ConnectionLimits::kMaxConnections; ++i) phones.push_back(connectPhone());
  ASSERT_EQ(server->connectedCount()(), static_cast<int>(ConnectionLimits::kMaxConnections));
  WebSocketTestClient extra;
  ASSERT_TRUE(extra.connect(port()));  // the system accepts it; the server closes it
  EXPECT_TRUE(waitUntilClosed(extra));
  for (auto& phone : phones) EXPECT_FALSE(phone->peerClosed());
  expectStillServed(*phones.back(), 7);

  phones.front()->close();  // one leaves: there is room again
  ASSERT_TRUE(main.runUntil([&] { return server->connectedCount()() == static_cast<int>(phones.size()) - 1; }));
  main.runFor(milliseconds(20));
  EXPECT_TRUE(httpExchange(port(), pageRequest("/remote?key=" + server->accessKey())).starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(TeleprompterRemoteServerLimitsTest, APhoneThatStopsReadingIsClosedOnceItsUnsentOutputPassesTheLimit) {
  makeServer();
  startAndWaitUntilReady();
  auto steady = connectPhone();
  auto deaf = connectPhone();
  // Pings are answered with pongs the phone never reads: they pile up on the server.
  const std::string pings = [] {
    std::string batch;
    for (int i = 0; i < 1000; ++i) batch += WebSocketTestClient::frame(0x9, std::string(125, 'p'));
    return batch;
  }();
  const std::size_t maxBatches = 400;  // 52 MB, far beyond the system's socket buffers
  std::size_t batches = 0;
  while (batches < maxBatches && server->connectedCount()() == 2) {
    deaf->sendRaw(pings);
    ++batches;
    main.runFor(milliseconds(1));
  }
  EXPECT_TRUE(main.runUntil([&] { return server->connectedCount()() == 1; })) << batches << " batches";
  expectStillServed(*steady, 9);
}

TEST_F(TeleprompterRemoteServerLimitsTest, APhoneThatFloodsCommandsGetsItsBudgetAndTheOtherPhonesKeepTheirState) {
  VirtualScheduler clock;  // only its time is used: frozen unless the test moves it
  RemoteServerOptions o = loopbackOptions();
  o.clock = &clock;
  makeServer(o);
  startAndWaitUntilReady();
  std::size_t commands = 0;
  double speed = 1;
  server->onCommand = [&](const RemoteCommand&) {
    ++commands;
    server->broadcast(someState(++speed));  // as the wiring pushes the state after each command
  };
  auto steady = connectPhone();
  auto flooder = connectPhone();
  const auto flood = [&](std::size_t count) {
    std::string burst;
    for (std::size_t i = 0; i < count; ++i) burst += WebSocketTestClient::frame(0x1, R"({"type":"togglePlay"})");
    flooder->sendRaw(burst);
    // A ping behind the burst: once its pong is back, the server has read all of it.
    flooder->sendFrame(0x9, "end");
    for (;;) {
      const auto message = nextMessage(*flooder);
      if (!message || (message->opcode == 0xA && message->payload == "end")) break;
    }
    main.runFor(milliseconds(50));
  };
  const auto dropLines = [&] {
    std::size_t n = 0;
    for (const LogRecord& r : logs.sink().records()) n += r.message.find("Dropped") != std::string::npos;
    return n;
  };

  flood(2000);
  const auto burst = static_cast<std::size_t>(CommandRateLimiter::kBurst);
  EXPECT_EQ(commands, burst);
  EXPECT_EQ(dropLines(), 1u);
  EXPECT_EQ(server->connectedCount()(), 2) << "dropping is no reason to disconnect";
  server->broadcast(someState(1000));
  std::optional<WebSocketTestClient::Message> latest;
  while ((latest = nextMessage(*steady)) && latest->payload.find("\"speed\":1000") == std::string::npos) {
  }
  EXPECT_TRUE(latest) << "the other phone still gets the state";

  clock.advance(std::chrono::seconds(1));  // a second's budget comes back, and one more report
  flood(200);
  EXPECT_EQ(commands, burst + burst);
  EXPECT_EQ(dropLines(), 2u);
  EXPECT_FALSE(steady->peerClosed());
}

TEST_F(TeleprompterRemoteServerLimitsTest, FramesRightBehindTheUpgradeRequestAreRead) {
  makeServer();
  startAndWaitUntilReady();
  std::vector<std::string> texts;
  server->onCommand = [&](const RemoteCommand& c) { texts.push_back(std::string(remoteCommandName(c.kind))); };
  WebSocketTestClient phone;
  ASSERT_TRUE(phone.connect(port()));
  // The request and two frames in one write.
  phone.sendRaw("GET " + wsTarget() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n" +
                WebSocketTestClient::frame(0x1, R"({"type":"reset"})") +
                WebSocketTestClient::frame(0x1, R"({"type":"togglePlay"})"));
  EXPECT_TRUE(main.runUntil([&] { return texts.size() == 2; }));
  EXPECT_EQ(texts, (std::vector<std::string>{"reset", "togglePlay"}));
}

}  // namespace
}  // namespace cw::test
