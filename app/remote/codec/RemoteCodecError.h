// RemoteCodecError: what stopped the remote server's HTTP or WebSocket codec, and where.
// Once a codec reports an error it keeps it and consumes nothing more.
//
//   if (const auto& e = reader.error()) log.error(std::string(describe(e->kind)));
#pragma once

#include <cstddef>
#include <string_view>

namespace cw {

enum class RemoteCodecErrorKind {
  headTooLarge,      // the request head grew past its limit without its blank line
  truncated,         // the input ended inside a request head or a frame
  payloadTooLarge,   // a frame announced more payload than the limit
  forbiddenLength,   // a 64-bit frame length with its top bit set
};

struct RemoteCodecError {
  RemoteCodecErrorKind kind;
  std::size_t position;  // byte offset in the stream where the fault lies

  friend bool operator==(const RemoteCodecError&, const RemoteCodecError&) = default;
};

[[nodiscard]] constexpr std::string_view describe(RemoteCodecErrorKind kind) {
  switch (kind) {
    case RemoteCodecErrorKind::headTooLarge: return "request head too large";
    case RemoteCodecErrorKind::truncated: return "input ended early";
    case RemoteCodecErrorKind::payloadTooLarge: return "frame payload too large";
    case RemoteCodecErrorKind::forbiddenLength: return "forbidden frame length";
  }
  return "unknown";
}

}  // namespace cw
