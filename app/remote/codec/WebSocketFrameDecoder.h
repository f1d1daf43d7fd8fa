// WebSocketFrameDecoder: turns the bytes a phone sends after the handshake into messages.
// Masked and unmasked frames are accepted; text frames become `text` events (invalid UTF-8 is
// dropped); pings, pongs and a close become events of their own; binary, continuation and
// reserved opcodes are skipped. Fragments are not reassembled: a text frame is one message
// whatever its FIN bit, and continuations are skipped (the remote page never fragments).
// After a close frame the decoder takes no more bytes.
//
//   WebSocketFrameDecoder decoder;           // 64 KiB payload limit
//   std::vector<WebSocketEvent> events;
//   decoder.feed(bytes, events);
//   if (decoder.error()) closeClient();      // oversized or forbidden length
//
// Pure; one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/remote/codec/RemoteCodecError.h"
#include "app/remote/codec/WebSocketFrame.h"

namespace cw {

enum class WebSocketEventKind { text, ping, pong, close };

struct WebSocketEvent {
  WebSocketEventKind kind;
  std::string data;  // the text, or the unmasked payload of a control frame

  friend bool operator==(const WebSocketEvent&, const WebSocketEvent&) = default;
};

class WebSocketFrameDecoder {
 public:
  // Largest payload a frame may announce; longer frames are an error before any is buffered.
  static constexpr std::size_t kDefaultMaxPayloadBytes = 64 * 1024;

  explicit WebSocketFrameDecoder(std::size_t maxPayloadBytes = kDefaultMaxPayloadBytes);

  // Decodes as much as it can, appending an event per complete frame that carries one, and
  // returns how many bytes it took: all of them, unless a close frame or an error came first.
  // A partial frame is kept for the next call.
  std::size_t feed(std::span<const std::uint8_t> bytes, std::vector<WebSocketEvent>& events);
  std::size_t feed(std::string_view bytes, std::vector<WebSocketEvent>& events);

  // The stream ended: a partial frame becomes a `truncated` error.
  void finish();

  [[nodiscard]] bool isClosed() const { return closed_; }
  [[nodiscard]] const std::optional<RemoteCodecError>& error() const { return error_; }

 private:
  static constexpr std::size_t kMaxHeaderBytes = 14;

  void startHeader();
  bool headerComplete();  // false once an error is set
  void finishFrame(std::vector<WebSocketEvent>& events);

  std::size_t maxPayloadBytes_;
  std::array<std::uint8_t, kMaxHeaderBytes> header_{};
  std::size_t headerHave_ = 0;
  std::size_t headerNeed_ = 2;
  bool inPayload_ = false;
  std::uint64_t payloadLength_ = 0;
  std::uint64_t payloadSeen_ = 0;
  bool keepPayload_ = false;
  std::string payload_;
  std::size_t streamOffset_ = 0;  // bytes taken so far
  std::size_t frameStart_ = 0;
  bool closed_ = false;
  std::optional<RemoteCodecError> error_;
};

}  // namespace cw
