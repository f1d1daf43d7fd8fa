// WireCodec: the control messages of the virtual-camera contract to and from bytes. Pure: no
// sockets, no files; the fuzz target feeds it anything. A packet is one whole message (the
// socket keeps packet boundaries), so decoding takes the packet and either gives the message
// or a typed error with the byte offset where it was found.
//
//   std::string bytes = encodeMessage(m);
//   DecodeResult r = decodeMessage(bytes);
//   if (r.message) handle(*r.message); else log(r.error.what);
//
// Limits are in WireLimits; the defaults bound a packet to 64 KiB. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vcam/WireMessage.h"

namespace cw::vcam {

struct WireLimits {
  std::size_t maxPacketBytes = 64 * 1024;
  std::size_t maxDepth = 8;         // nesting of arrays and objects
  std::size_t maxTextBytes = 256;   // any name, id or property text
  std::size_t maxDevices = 16;
  std::size_t maxStreams = 8;       // per device
  std::size_t maxFormats = 8;       // per stream
  std::size_t maxProperties = 16;   // names asked, or values given
  std::int32_t maxSide = 16384;     // frame width and height
};

enum class WireErrorKind { none, tooLarge, tooDeep, notJson, notAnObject, unknownType, missingField, badField };

struct WireError {
  WireErrorKind kind = WireErrorKind::none;
  std::size_t offset = 0;  // where in the packet, as far as it is known
  std::string field;       // the member at fault, when one is
};

struct DecodeResult {
  std::optional<Message> message;
  WireError error;
};

[[nodiscard]] std::string encodeMessage(const Message& message);
[[nodiscard]] DecodeResult decodeMessage(std::string_view packet, const WireLimits& limits = {});

[[nodiscard]] const char* messageTypeName(MessageType type);
[[nodiscard]] const char* wireErrorName(WireErrorKind kind);

}  // namespace cw::vcam
