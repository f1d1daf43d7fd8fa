// WebSocketFrame: building the frames of the WebSocket subset the remote server speaks
// (RFC 6455 section 5.2). Frames are final; server frames are unmasked, a client's masked.
//
//   std::string frame = makeTextFrame(R"({"type":"state"})");
//   std::string ping = encodeWebSocketFrame(WebSocketOpcode::ping, "hi", mask);  // a client
//
// Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

enum class WebSocketOpcode : std::uint8_t {
  continuation = 0x0,
  text = 0x1,
  binary = 0x2,
  close = 0x8,
  ping = 0x9,
  pong = 0xA,
};

using WebSocketMask = std::array<std::uint8_t, 4>;

// Payload lengths up to this use the one-byte form; up to 65535 the two-byte form.
inline constexpr std::size_t kWebSocketShortLengthMax = 125;
// A control frame's payload may not be longer.
inline constexpr std::size_t kWebSocketControlPayloadMax = 125;

// One final frame with the shortest length form; masked with `mask` when given.
[[nodiscard]] std::string encodeWebSocketFrame(WebSocketOpcode opcode, std::string_view payload,
                                               const std::optional<WebSocketMask>& mask = std::nullopt);

// An unmasked final text frame.
[[nodiscard]] std::string makeTextFrame(std::string_view text);
// The answer to a ping: its payload echoed, or an empty pong when the payload is longer than a
// control frame may be.
[[nodiscard]] std::string makePongFrame(std::string_view pingPayload);
// A close frame without status code or reason: 0x88 0x00.
[[nodiscard]] std::string makeCloseFrame();

}  // namespace cw
