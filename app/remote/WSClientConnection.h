// WSClientConnection: one phone after its WebSocket handshake. It decodes the phone's frames,
// answers pings, hands text messages on and sends the server's frames, keeping within two
// limits: a frame may carry 64 KiB, and 256 KiB may wait unsent (a phone that stops reading is
// closed rather than let the buffer grow).
//
//   auto client = std::make_shared<WSClientConnection>(id, connection);
//   client->onText = [](std::string text) { ... };   // post to the main queue
//   client->onClose = [] { ... };                    // remove from the registry
//   client->receive(bytes);                          // from the connection
//   client->send(makeTextFrame(stateJson));
//
// Every member runs on the server's queue ("com.cuewright.remote").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/remote/codec/WebSocketFrameDecoder.h"

namespace cw {

class TcpConnection;

class WSClientConnection {
 public:
  static constexpr std::size_t kDefaultMaxPayloadBytes = WebSocketFrameDecoder::kDefaultMaxPayloadBytes;
  static constexpr std::size_t kDefaultMaxUnsentBytes = 256 * 1024;

  WSClientConnection(std::uint64_t id, std::shared_ptr<TcpConnection> connection,
                     std::size_t maxPayloadBytes = kDefaultMaxPayloadBytes,
                     std::size_t maxUnsentBytes = kDefaultMaxUnsentBytes);

  // A text message arrived (valid UTF-8).
  std::function<void(std::string text)> onText;
  // The client stopped being alive for a reason of its own: a close frame, a bad frame, the
  // unsent limit, the end of its stream or a failed connection. Once; never after close().
  std::function<void()> onClose;

  // Bytes the phone sent after its handshake.
  void receive(std::span<const std::uint8_t> bytes);
  void receive(std::string_view bytes);
  // The phone's stream ended or its connection failed.
  void connectionEnded();
  // Writes one frame if alive; a frame that would put more than the limit in waiting closes
  // the client instead.
  void send(std::string_view frame);
  // Closes from the server's side: a close frame, then a graceful close. No onClose.
  void close();

  [[nodiscard]] bool isAlive() const { return alive_; }
  [[nodiscard]] std::uint64_t id() const { return id_; }

 private:
  void end(bool cancelConnection);

  std::uint64_t id_;
  std::shared_ptr<TcpConnection> connection_;
  std::size_t maxUnsentBytes_;
  WebSocketFrameDecoder decoder_;
  bool alive_ = true;
};

}  // namespace cw
