// HttpRequestReader: collects one HTTP request head (request line and headers up to the blank
// line) from a byte stream. Bytes after the head are left unconsumed for the caller, so a
// frame sent right behind an upgrade request is not lost.
//
//   HttpRequestReader reader;                       // 16 KiB head limit
//   std::size_t used = reader.feed(bytes);
//   if (reader.isComplete()) handle(reader.head()); // the rest: bytes.subspan(used)
//   else if (reader.error()) closeConnection();
//   // at the end of the stream: reader.finish();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/remote/codec/RemoteCodecError.h"

namespace cw {

class HttpRequestReader {
 public:
  // The head, blank line included, may be this many bytes.
  static constexpr std::size_t kDefaultMaxHeadBytes = 16 * 1024;

  explicit HttpRequestReader(std::size_t maxHeadBytes = kDefaultMaxHeadBytes);

  // Takes bytes up to and including the head's CR LF CR LF and returns how many it took.
  // Returns 0 once the head is complete or an error is set. Not finding the end yet is not
  // an error.
  std::size_t feed(std::span<const std::uint8_t> bytes);
  std::size_t feed(std::string_view bytes);

  // The stream ended: a head still incomplete becomes a `truncated` error.
  void finish();

  [[nodiscard]] bool isComplete() const { return complete_; }
  [[nodiscard]] const std::optional<RemoteCodecError>& error() const { return error_; }
  // The raw head bytes (complete or not), CR LF CR LF included once complete.
  [[nodiscard]] std::string_view head() const { return buffer_; }

 private:
  std::size_t maxHeadBytes_;
  std::string buffer_;
  std::size_t matched_ = 0;  // how much of CR LF CR LF the last bytes matched
  bool complete_ = false;
  std::optional<RemoteCodecError> error_;
};

}  // namespace cw
