// A TeleprompterRemoteServer on 127.0.0.1 (any free port) with a real-time main loop on the
// test thread, a fixed interface list, and phones that connect over loopback.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/remote/TeleprompterRemoteServer.h"
#include "platform/foundation/Log.h"
#include "tests/fakes/TestMainLoop.h"
#include "tests/fakes/WebSocketTestClient.h"

namespace cw::test {

class FixedInterfaces final : public NetworkInterfaceProvider {
 public:
  std::vector<NetworkInterfaceAddress> list;
  [[nodiscard]] std::vector<NetworkInterfaceAddress> ipv4Addresses() const override { return list; }
};

inline NetworkInterfaceAddress lanInterface(std::string name, std::string address) {
  return NetworkInterfaceAddress{std::move(name), std::move(address), true, true, false, true};
}

class RemoteServerFixture : public ::testing::Test {
 protected:
  RemoteServerOptions loopbackOptions() {
    RemoteServerOptions o;
    o.bindAddress = "127.0.0.1";
    o.interfaces = &interfaces;
    return o;
  }

  void makeServer(RemoteServerOptions o, std::uint16_t port = 0) {
    server = std::make_unique<TeleprompterRemoteServer>(main, port, std::move(o));
    statusToken = server->status().changes().sink([this](const ServerStatus& s) { statuses.push_back(s); });
  }
  void makeServer() { makeServer(loopbackOptions()); }

  // Starts and waits for `ready`, and for the self-test's own client to have left.
  void startAndWaitUntilReady() {
    server->start();
    ASSERT_TRUE(main.runUntil([&] { return server->status()() == ServerStatus::ready(); }))
        << "status: " << static_cast<int>(server->status()().kind) << " " << server->status()().message;
    ASSERT_TRUE(main.runUntil([&] { return server->connectedCount()() == 0; }));
  }

  [[nodiscard]] std::uint16_t port() const { return server->listeningPort(); }
  [[nodiscard]] std::string wsTarget() const { return "/ws?key=" + server->accessKey(); }
  [[nodiscard]] std::string pageRequest(const std::string& target) const {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n\r\n";
  }

  // A phone that finished its handshake and is registered.
  std::unique_ptr<WebSocketTestClient> connectPhone() {
    auto phone = std::make_unique<WebSocketTestClient>();
    const int before = server->connectedCount()();
    EXPECT_TRUE(phone->connect(port()));
    EXPECT_TRUE(phone->upgrade(wsTarget())) << phone->responseHead();
    EXPECT_TRUE(main.runUntil([&] { return server->connectedCount()() == before + 1; }));
    return phone;
  }

  // Runs the main loop until the phone has a message.
  std::optional<WebSocketTestClient::Message> nextMessage(WebSocketTestClient& phone) {
    std::optional<WebSocketTestClient::Message> message;
    main.runUntil([&] { return (message = phone.poll()).has_value(); }, std::chrono::seconds(2));
    return message;
  }
  // Runs the main loop until the server has ended the phone's connection.
  bool waitUntilClosed(WebSocketTestClient& phone) {
    return main.runUntil([&] { return phone.peerClosed(); }, std::chrono::seconds(3));
  }

  ScopedLogCapture logs;
  TestMainLoop main;
  FixedInterfaces interfaces;
  std::unique_ptr<TeleprompterRemoteServer> server;
  std::vector<ServerStatus> statuses;
  Cancellable statusToken;
};

}  // namespace cw::test
