// WebSocketTestClient: a phone stand-in on a loopback socket, for tests and benchmarks. It
// frames on its own (masked client frames, any server frame), independently of the server's
// codec, so the two check each other. Reads never block longer than asked; poll() never
// blocks, so a test can drive its main loop while it waits.
//
//   WebSocketTestClient phone;
//   ASSERT_TRUE(phone.connect(port));
//   ASSERT_TRUE(phone.upgrade("/ws?key=" + key));
//   phone.sendText(R"({"type":"togglePlay"})");
//   main.runUntil([&] { return phone.poll().has_value(); });
//
// One thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"

namespace cw::test {

class WebSocketTestClient {
 public:
  struct Message {
    std::uint8_t opcode = 0;  // 0x1 text, 0x8 close, 0x9 ping, 0xA pong, ...
    std::string payload;
  };

  static constexpr Duration kDefaultTimeout = std::chrono::seconds(2);

  WebSocketTestClient() = default;
  ~WebSocketTestClient();
  WebSocketTestClient(const WebSocketTestClient&) = delete;
  WebSocketTestClient& operator=(const WebSocketTestClient&) = delete;

  // Connects to 127.0.0.1:port.
  bool connect(std::uint16_t port);
  // Sends an upgrade request for `target` with `extraHeaders` (each line ending CR LF) and
  // waits for the response head; true for "101" with the right accept key. Host defaults to
  // "127.0.0.1:PORT".
  bool upgrade(const std::string& target, const std::string& extraHeaders = "", std::string host = "",
               Duration timeout = kDefaultTimeout);
  // The response head of the last upgrade attempt.
  [[nodiscard]] const std::string& responseHead() const { return responseHead_; }

  void sendText(std::string_view text) { sendFrame(0x1, text); }
  // One final frame, masked unless `masked` is false.
  void sendFrame(std::uint8_t opcode, std::string_view payload, bool masked = true);
  void sendRaw(std::string_view bytes);

  // Never blocks: takes what has arrived and returns the next complete message, if any.
  std::optional<Message> poll();
  // Waits up to `timeout` for the next message.
  std::optional<Message> receive(Duration timeout = kDefaultTimeout);
  // True once the server has ended the connection (end of stream or reset). Never blocks.
  bool peerClosed();
  // Bytes the server sent that are not yet parsed (all of a plain HTTP answer).
  [[nodiscard]] const std::string& buffered() const { return buffer_; }

  void close();
  // Closes with a reset instead of a graceful end.
  void reset();
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] std::uint16_t port() const { return port_; }

  // Parses one server frame at the front of `bytes`; the frame's size, or 0 while incomplete.
  static std::size_t parseFrame(std::string_view bytes, Message& out);
  // A client frame: FIN set, the shortest length form, masked with `mask` when masked.
  static std::string frame(std::uint8_t opcode, std::string_view payload, bool masked = true,
                           std::uint32_t mask = 0x37FA213D);

 private:
  bool readAvailable(Duration wait);  // false once the peer has closed

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string buffer_;
  std::string responseHead_;
  bool peerClosed_ = false;
};

// Sends `request` on a new loopback connection and returns everything the server sent until it
// closed the connection or `timeout` passed.
std::string httpExchange(std::uint16_t port, std::string_view request,
                         Duration timeout = WebSocketTestClient::kDefaultTimeout);

// True when a TCP connection to 127.0.0.1:port is accepted by the system.
bool canConnect(std::uint16_t port);

}  // namespace cw::test
