// RemoteSelfTest: the remote server's proof that it can be reached. Over loopback it opens
// "ws://127.0.0.1:PORT/ws?key=KEY" as a phone would, sends one ping and waits for the pong;
// then it says goodbye with close code 1001 (going away). It reports once: no text for the
// pong, else what went wrong. It sets no time limit; the server does.
//
//   auto test = RemoteSelfTest::create(poller, port, key, [](std::optional<std::string> failure) {
//     if (failure) log.error("Self-test failed: " + *failure);
//   });
//   test->start();
//   test->cancel();   // no report after this
//
// Every member runs on the poller's queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/remote/codec/HttpRequestReader.h"
#include "app/remote/codec/WebSocketFrameDecoder.h"

namespace cw {

class SocketPoller;
class TcpConnection;

class RemoteSelfTest : public std::enable_shared_from_this<RemoteSelfTest> {
 public:
  using Completion = std::function<void(std::optional<std::string> failure)>;

  static constexpr const char* kLoopbackAddress = "127.0.0.1";
  static constexpr const char* kPingPayload = "cuewright self-test";

  static std::shared_ptr<RemoteSelfTest> create(std::shared_ptr<SocketPoller> poller, std::uint16_t port,
                                                std::string accessKey, Completion completion);

  void start();
  void cancel();

 private:
  RemoteSelfTest(std::shared_ptr<SocketPoller> poller, std::uint16_t port, std::string accessKey,
                 Completion completion);
  void connected();
  void received(std::span<const std::uint8_t> bytes);
  void frames(std::span<const std::uint8_t> bytes);
  void finish(std::optional<std::string> failure);

  std::shared_ptr<SocketPoller> poller_;
  std::uint16_t port_;
  std::string accessKey_;
  Completion completion_;
  std::shared_ptr<TcpConnection> connection_;
  std::string clientKey_;
  HttpRequestReader responseReader_;
  WebSocketFrameDecoder decoder_;
  bool upgraded_ = false;
  bool finished_ = false;
};

}  // namespace cw
