/*
 * Decodes frames incrementally. feed copies header bytes one at a time into header_ until
 * headerNeed_ is reached. headerComplete then checks the announced length and switches to payload
 * mode, and payload bytes are kept only for opcodes that yield an event. finishFrame unmasks the
 * payload, emits the event and resets through startHeader. streamOffset_ counts bytes across calls
 * so that an error can name where its frame began. Once a close or an error is seen, feed takes
 * nothing more.
 */
#include "app/remote/codec/WebSocketFrameDecoder.h"

#include <algorithm>

#include "platform/foundation/Unicode.h"

namespace cw {
namespace {
constexpr std::uint8_t kMaskBit = 0x80;
constexpr std::uint8_t kLengthBits = 0x7F;
constexpr std::uint8_t kLength16 = 126;
constexpr std::uint8_t kLength64 = 127;

// Only these opcodes keep their payload. For any other opcode the bytes are counted and thrown
// away, so skipped frames never allocate.
bool carriesEvent(std::uint8_t opcode) {
  switch (static_cast<WebSocketOpcode>(opcode)) {
    case WebSocketOpcode::text:
    case WebSocketOpcode::close:
    case WebSocketOpcode::ping:
    case WebSocketOpcode::pong: return true;
    default: return false;
  }
}
}  // namespace

WebSocketFrameDecoder::WebSocketFrameDecoder(std::size_t maxPayloadBytes) : maxPayloadBytes_(maxPayloadBytes) {}

std::size_t WebSocketFrameDecoder::feed(std::string_view bytes, std::vector<WebSocketEvent>& events) {
  return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), events);
}

void WebSocketFrameDecoder::startHeader() {
  headerHave_ = 0;
  headerNeed_ = 2;
  inPayload_ = false;
  frameStart_ = streamOffset_;
}

// Called only once headerHave_ == headerNeed_, so the extended length bytes are present. Example:
// second byte 0xFE means masked with code 126, so headerNeed_ is 2+2+4 = 8 and the length comes
// from bytes 2 and 3.
bool WebSocketFrameDecoder::headerComplete() {
  const std::uint8_t code = header_[1] & kLengthBits;
  std::uint64_t length = code;
  if (code == kLength16) {
    length = (std::uint64_t{header_[2]} << 8) | header_[3];
  } else if (code == kLength64) {
    length = 0;
    for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | header_[i];
    if (length >> 63) {
      error_ = RemoteCodecError{RemoteCodecErrorKind::forbiddenLength, frameStart_};
      return false;
    }
  }
  // Compared alone, never summed with the header size, so no announced length can wrap.
  if (length > maxPayloadBytes_) {
    error_ = RemoteCodecError{RemoteCodecErrorKind::payloadTooLarge, frameStart_};
    return false;
  }
  payloadLength_ = length;
  payloadSeen_ = 0;
  keepPayload_ = carriesEvent(header_[0] & 0x0F);
  payload_.clear();
  // The reserve is bounded by maxPayloadBytes_, because the length was checked above.
  if (keepPayload_) payload_.reserve(static_cast<std::size_t>(length));
  inPayload_ = true;
  return true;
}

void WebSocketFrameDecoder::finishFrame(std::vector<WebSocketEvent>& events) {
  const std::uint8_t opcode = header_[0] & 0x0F;
  if (keepPayload_ && (header_[1] & kMaskBit)) {
    // The mask is always the last four header bytes, whichever length form was used.
    const std::uint8_t* mask = &header_[headerNeed_ - 4];
    for (std::size_t i = 0; i < payload_.size(); ++i) {
      payload_[i] = static_cast<char>(static_cast<std::uint8_t>(payload_[i]) ^ mask[i % 4]);
    }
  }
  switch (static_cast<WebSocketOpcode>(opcode)) {
    case WebSocketOpcode::text:
      // Invalid UTF-8 yields no event, but the frame is still consumed.
      if (isValidUtf8(payload_)) events.push_back({WebSocketEventKind::text, std::move(payload_)});
      break;
    case WebSocketOpcode::ping: events.push_back({WebSocketEventKind::ping, std::move(payload_)}); break;
    case WebSocketOpcode::pong: events.push_back({WebSocketEventKind::pong, std::move(payload_)}); break;
    case WebSocketOpcode::close:
      events.push_back({WebSocketEventKind::close, std::move(payload_)});
      // closed_ ends feed's loop after this frame, so later bytes are not counted in its return
      // value.
      closed_ = true;
      break;
    default: break;
  }
  payload_.clear();
  // streamOffset_ already includes this frame's last byte, so frameStart_ now marks the next
  // frame.
  startHeader();
}

std::size_t WebSocketFrameDecoder::feed(std::span<const std::uint8_t> bytes, std::vector<WebSocketEvent>& events) {
  if (closed_ || error_) return 0;
  std::size_t used = 0;
  while (!closed_ && !error_) {
    if (!inPayload_) {
      if (used == bytes.size()) break;
      // Bytes go in one at a time because headerNeed_ is known only after the second byte. A
      // header split across calls resumes at headerHave_.
      header_[headerHave_++] = bytes[used++];
      ++streamOffset_;
      if (headerHave_ == 2) {
        const std::uint8_t code = header_[1] & kLengthBits;
        headerNeed_ = 2 + (code == kLength64 ? 8 : code == kLength16 ? 2 : 0) + ((header_[1] & kMaskBit) ? 4 : 0);
      }
      // On error the loop stops, and `used` still counts the header bytes taken. A zero-length
      // frame goes straight into the payload step below and finishes even when no bytes remain.
      if (headerHave_ == headerNeed_ && !headerComplete()) break;
    }
    if (inPayload_) {
      const std::uint64_t want = payloadLength_ - payloadSeen_;
      // take never exceeds what is left in this call, so a payload split across calls resumes
      // where it stopped.
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(want, bytes.size() - used));
      if (keepPayload_) payload_.append(reinterpret_cast<const char*>(bytes.data() + used), take);
      used += take;
      streamOffset_ += take;
      payloadSeen_ += take;
      if (payloadSeen_ < payloadLength_) break;
      finishFrame(events);
    }
  }
  return used;
}

void WebSocketFrameDecoder::finish() {
  if (closed_ || error_) return;
  // A stream that ends exactly between frames is not an error. A partial header or payload is
  // reported at frameStart_.
  if (headerHave_ > 0 || inPayload_) error_ = RemoteCodecError{RemoteCodecErrorKind::truncated, frameStart_};
}

}  // namespace cw
