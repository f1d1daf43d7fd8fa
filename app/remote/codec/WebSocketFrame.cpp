/*
 * Encodes single WebSocket frames: a first byte with FIN set and the opcode, then the length in
 * the shortest of three forms, then an optional 4-byte mask. The payload follows, XORed byte by
 * byte with the mask when one is given. The make* helpers build unmasked server frames through
 * encodeWebSocketFrame.
 */
#include "app/remote/codec/WebSocketFrame.h"

namespace cw {

std::string encodeWebSocketFrame(WebSocketOpcode opcode, std::string_view payload,
                                 const std::optional<WebSocketMask>& mask) {
  const std::uint64_t n = payload.size();
  std::string out;
  // 14 is the largest header: 2 fixed bytes, 8 of extended length, and 4 of mask.
  out.reserve(payload.size() + 14);
  out.push_back(static_cast<char>(0x80 | static_cast<std::uint8_t>(opcode)));
  const std::uint8_t maskBit = mask ? 0x80 : 0x00;
  // Example: 125 bytes give one length byte 0x7D; 126 bytes give 126, then 0x00 0x7E; 70000 bytes
  // give 127, then eight big-endian bytes.
  if (n <= kWebSocketShortLengthMax) {
    out.push_back(static_cast<char>(maskBit | n));
  } else if (n <= 0xFFFF) {
    out.push_back(static_cast<char>(maskBit | 126));
    out.push_back(static_cast<char>((n >> 8) & 0xFF));
    out.push_back(static_cast<char>(n & 0xFF));
  } else {
    out.push_back(static_cast<char>(maskBit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
  }
  if (!mask) {
    out.append(payload);
    return out;
  }
  for (std::uint8_t b : *mask) out.push_back(static_cast<char>(b));
  for (std::size_t i = 0; i < payload.size(); ++i) {
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(payload[i]) ^ (*mask)[i % 4]));
  }
  return out;
}

std::string makeTextFrame(std::string_view text) { return encodeWebSocketFrame(WebSocketOpcode::text, text); }

std::string makePongFrame(std::string_view pingPayload) {
  // Echoing a longer payload would make a control frame larger than allowed, so an empty pong is
  // sent instead.
  if (pingPayload.size() > kWebSocketControlPayloadMax) pingPayload = {};
  return encodeWebSocketFrame(WebSocketOpcode::pong, pingPayload);
}

std::string makeCloseFrame() { return encodeWebSocketFrame(WebSocketOpcode::close, {}); }

}  // namespace cw
