/*
 * Copies a request head byte by byte into a buffer and tracks how much of CR LF CR LF it has
 * matched. It stops right after that terminator, so the bytes behind it stay with the caller.
 * finish turns a head still open at the end of the stream into an error.
 */
#include "app/remote/codec/HttpRequestReader.h"

namespace cw {
namespace {
constexpr char kEndOfHead[] = "\r\n\r\n";
}

HttpRequestReader::HttpRequestReader(std::size_t maxHeadBytes) : maxHeadBytes_(maxHeadBytes) {}

std::size_t HttpRequestReader::feed(std::string_view bytes) {
  return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::size_t HttpRequestReader::feed(std::span<const std::uint8_t> bytes) {
  if (complete_ || error_) return 0;
  std::size_t used = 0;
  // One pass with a running match: feeding a byte at a time stays linear.
  while (used < bytes.size()) {
    // The check comes before the byte is stored, so a head of exactly the limit can still
    // complete. Only a byte past the limit sets headTooLarge, at the buffer's size.
    if (buffer_.size() >= maxHeadBytes_) {
      error_ = RemoteCodecError{RemoteCodecErrorKind::headTooLarge, buffer_.size()};
      return used;
    }
    const char c = static_cast<char>(bytes[used++]);
    buffer_.push_back(c);
    if (c == kEndOfHead[matched_]) {
      ++matched_;
    } else {
      // A CR that breaks a match starts a new one at 1. In "\r\n\r\r\n\r\n" the fourth byte drops
      // the count from 3 to 1, and the last byte brings it to 4.
      matched_ = (c == '\r') ? 1 : 0;
    }
    if (matched_ == 4) {
      complete_ = true;
      return used;
    }
  }
  return used;
}

void HttpRequestReader::finish() {
  if (!complete_ && !error_) error_ = RemoteCodecError{RemoteCodecErrorKind::truncated, buffer_.size()};
}

}  // namespace cw
