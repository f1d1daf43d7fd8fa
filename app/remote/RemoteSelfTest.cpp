/*
 * Acts as a loopback WebSocket client against the remote server: it connects, sends an upgrade
 * request carrying the access key, checks the 101 response and its accept header, sends one masked
 * ping and waits for the matching pong. Connection callbacks hold only a weak pointer, so a
 * released test ignores them. Every path ends in finish, which reports to the completion at most
 * once and then closes or cancels the connection.
 */
#include "app/remote/RemoteSelfTest.h"

#include <vector>

#include "app/remote/RemoteAccessKey.h"
#include "app/remote/codec/RemoteHttpResponse.h"
#include "app/remote/codec/WebSocketFrame.h"
#include "platform/foundation/Base64.h"
#include "platform/net/TcpConnection.h"

namespace cw {
namespace {

// The close code 1001, "going away", as a close frame's payload.
constexpr char kGoingAway[] = {'\x03', '\xE9'};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of header `name` (given lower-case) in a response head, trimmed; empty if absent.
std::string headerValue(std::string_view head, std::string_view name) {
  // Starts at the first CRLF so the status line is never taken for a header; each pass steps over
  // the CRLF and takes the line up to the next one, and the loop ends when no further CRLF exists.
  std::size_t start = head.find("\r\n");
  while (start != std::string_view::npos) {
    start += 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The colon must follow the name directly, so "Sec-WebSocket-Accept : x" does not match; only
    // the line is lower-cased, so `name` must already be lower-case.
    if (line.size() > name.size() && line[name.size()] == ':') {
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i) same = lowerAscii(line[i]) == name[i];
      if (same) {
        std::string_view value = line.substr(name.size() + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        return std::string(value);
      }
    }
    start = end;
  }
  return {};
}

// Four fresh random bytes per frame, since frames a client sends must be masked; none when the
// random source fails.
std::optional<WebSocketMask> randomMask() {
  const std::optional<std::string> bytes = randomBytes(4);
  if (!bytes) return std::nullopt;
  WebSocketMask mask{};
  for (std::size_t i = 0; i < 4; ++i) mask[i] = static_cast<std::uint8_t>((*bytes)[i]);
  return mask;
}

}  // namespace

std::shared_ptr<RemoteSelfTest> RemoteSelfTest::create(std::shared_ptr<SocketPoller> poller, std::uint16_t port,
                                                       std::string accessKey, Completion completion) {
  // Built with new because the constructor is private; it must be owned by a shared_ptr for
  // weak_from_this and shared_from_this to work.
  return std::shared_ptr<RemoteSelfTest>(
      new RemoteSelfTest(std::move(poller), port, std::move(accessKey), std::move(completion)));
}

RemoteSelfTest::RemoteSelfTest(std::shared_ptr<SocketPoller> poller, std::uint16_t port, std::string accessKey,
                               Completion completion)
    : poller_(std::move(poller)), port_(port), accessKey_(std::move(accessKey)), completion_(std::move(completion)) {}

void RemoteSelfTest::start() {
  const std::optional<std::string> nonce = randomBytes(16);
  if (!nonce) {
    finish("No random bytes for the WebSocket key");
    return;
  }
  // The 16 random bytes in standard base64 become the Sec-WebSocket-Key, from which the expected
  // accept value is later derived.
  clientKey_ = base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(nonce->data()), nonce->size()));
  connection_ = TcpConnection::connect(poller_, kLoopbackAddress, port_);
  std::weak_ptr<RemoteSelfTest> weak = weak_from_this();
  connection_->start({
      .connected = [weak] { if (auto self = weak.lock()) self->connected(); },
      .received = [weak](std::span<const std::uint8_t> bytes) { if (auto self = weak.lock()) self->received(bytes); },
      .peerClosed = [weak] { if (auto self = weak.lock()) self->finish("The server closed the connection"); },
      .failed = [weak](const std::string& description) { if (auto self = weak.lock()) self->finish(description); },
  });
}

void RemoteSelfTest::cancel() {
  finished_ = true;
  // With the completion dropped and finished_ set, neither a later callback nor finish can report.
  completion_ = nullptr;
  if (connection_) connection_->cancel();
}

void RemoteSelfTest::connected() {
  const std::string host = std::string(kLoopbackAddress) + ":" + std::to_string(port_);
  connection_->write("GET /ws?key=" + accessKey_ + " HTTP/1.1\r\nHost: " + host +
                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + clientKey_ +
                     "\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

void RemoteSelfTest::received(std::span<const std::uint8_t> bytes) {
  if (finished_) return;
  if (upgraded_) {
    frames(bytes);
    return;
  }
  // `used` is how many of these bytes belong to the response head; the rest may already be
  // WebSocket frames.
  const std::size_t used = responseReader_.feed(bytes);
  if (responseReader_.error()) {
    finish("The server sent no WebSocket handshake");
    return;
  }
  if (!responseReader_.isComplete()) return;
  const std::string_view head = responseReader_.head();
  const std::optional<std::string> expected = webSocketAcceptKey(clientKey_);
  // The response must start with status 101 and carry the accept value derived from clientKey_;
  // the header name is matched case-insensitively.
  if (!head.starts_with("HTTP/1.1 101 ") || !expected || headerValue(head, "sec-websocket-accept") != *expected) {
    finish("The server refused the WebSocket handshake");
    return;
  }
  upgraded_ = true;
  const std::optional<WebSocketMask> mask = randomMask();
  if (!mask) {
    finish("No random bytes for the frame mask");
    return;
  }
  connection_->write(encodeWebSocketFrame(WebSocketOpcode::ping, kPingPayload, mask));
  frames(bytes.subspan(used));
}

void RemoteSelfTest::frames(std::span<const std::uint8_t> bytes) {
  std::vector<WebSocketEvent> events;
  decoder_.feed(bytes, events);
  for (const WebSocketEvent& event : events) {
    // Only a pong carrying the exact ping payload passes; other frames are decoded and skipped.
    if (event.kind == WebSocketEventKind::pong && event.data == kPingPayload) {
      finish(std::nullopt);
      return;
    }
    if (event.kind == WebSocketEventKind::close) {
      finish("The server closed the WebSocket");
      return;
    }
  }
  // Checked after the events, so a pong decoded before unreadable bytes still counts.
  if (decoder_.error()) finish("The server sent a frame that cannot be read");
}

void RemoteSelfTest::finish(std::optional<std::string> failure) {
  if (finished_) return;
  finished_ = true;
  auto keepAlive = shared_from_this();  // the completion may release the test
  if (connection_) {
    // On success a close frame is sent and the connection closed in order; on failure it is
    // cancelled at once. Without random bytes for a mask the close frame is left out.
    if (!failure) {
      const std::optional<WebSocketMask> mask = randomMask();
      if (mask) connection_->write(encodeWebSocketFrame(WebSocketOpcode::close, std::string_view(kGoingAway, 2), mask));
      connection_->close();
    } else {
      connection_->cancel();
    }
  }
  // Moved out first, so a completion that re-enters or releases the test cannot run twice.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(std::move(failure));
}

}  // namespace cw
