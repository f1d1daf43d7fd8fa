/*
 * Tests WebSocketFrameDecoder, which takes client bytes in any chunking, reports how many it
 * consumed, and appends text, ping, pong and close events. Every table case is fed whole and one
 * byte per call, and both runs must agree on the events, the consumed count and the closed flag.
 * Further tests check that bad lengths are refused from the header alone and then block all later
 * input, that finish() reports a stream cut inside a frame, and that encoder output decodes back
 * for each length form.
 */
#include "app/remote/codec/WebSocketFrameDecoder.h"

#include <gtest/gtest.h>

#include "tests/remote/codec/detail/RemoteCodecFeeding.h"

namespace cw::test {
namespace {

// This is the mask from the standard's masked Hello example, so masking Hello with it gives the
// first decode case's literal bytes.
const WebSocketMask kMask{0x37, 0xfa, 0x21, 0x3d};

std::string masked(WebSocketOpcode opcode, std::string_view payload) {
  return encodeWebSocketFrame(opcode, payload, kMask);
}

// A frame with the FIN bit as given and a chosen opcode byte, masked.
std::string rawFrame(unsigned firstByte, std::string_view payload) {
  std::string frame = masked(WebSocketOpcode::text, payload);
  // Only byte 0 changes, so FIN, reserved bits and opcode come from firstByte while the mask bit,
  // length and masked payload stay valid.
  frame[0] = static_cast<char>(firstByte);
  return frame;
}

// The 8-byte length form for a short payload, which the decoder must accept.
std::string longForm(std::string_view payload) {
  // 0x80 | 127 sets the mask bit and selects the 8-byte length. Only the lowest length byte holds
  // the size, so payloads must stay under 256 bytes.
  std::string frame = bytes({0x81, 0x80 | 127, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned>(payload.size())});
  for (auto b : kMask) frame.push_back(static_cast<char>(b));
  // Each payload byte is XORed with mask byte i mod 4, the same masking the encoder applies.
  for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<char>(payload[i] ^ kMask[i % 4]));
  return frame;
}

WebSocketEvent text(std::string s) { return {WebSocketEventKind::text, std::move(s)}; }
WebSocketEvent ping(std::string s) { return {WebSocketEventKind::ping, std::move(s)}; }
WebSocketEvent pong(std::string s) { return {WebSocketEventKind::pong, std::move(s)}; }
WebSocketEvent closed(std::string s = "") { return {WebSocketEventKind::close, std::move(s)}; }

struct DecodeCase {
  std::string name;
  std::string input;
  std::vector<WebSocketEvent> events;
  std::size_t consumed;  // npos: all of it
  bool closed = false;
};

std::vector<DecodeCase> decodeCases() {
  const std::string twoHundred(200, 'a');
  const std::string half = masked(WebSocketOpcode::text, "waiting for the rest");
  // A masked empty close frame is 6 bytes (2 header, 4 mask). In the last row, 7 +
  // closeFrame.size() is the 7-byte masked a frame plus the close, so the b frame is left
  // unconsumed.
  const std::string closeFrame = masked(WebSocketOpcode::close, "");
  // Binary frames, reserved opcodes and continuation frames are consumed but raise no event, and
  // text with invalid UTF-8 is dropped silently. A text frame without FIN still yields its own
  // payload as a whole message.
  return {
      {"masked text of 5 bytes", bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}), {text("Hello")}, std::string::npos},
      {"unmasked text", bytes({0x81, 0x05, 'H', 'e', 'l', 'l', 'o'}), {text("Hello")}, std::string::npos},
      {"empty text", masked(WebSocketOpcode::text, ""), {text("")}, std::string::npos},
      {"200 bytes in the 2-byte form", masked(WebSocketOpcode::text, twoHundred), {text(twoHundred)}, std::string::npos},
      {"10 bytes in the 8-byte form", longForm("0123456789"), {text("0123456789")}, std::string::npos},
      {"two frames in one read",
       masked(WebSocketOpcode::text, R"({"type":"reset"})") + masked(WebSocketOpcode::text, R"({"type":"togglePlay"})"),
       {text(R"({"type":"reset"})"), text(R"({"type":"togglePlay"})")}, std::string::npos},
      {"half a frame waits", half.substr(0, half.size() / 2), {}, std::string::npos},
      {"a frame and half of the next", masked(WebSocketOpcode::text, "one") + half.substr(0, 3), {text("one")}, std::string::npos},
      {"UTF-8 text", masked(WebSocketOpcode::text, "\u21BA \u00E9"), {text("\u21BA \u00E9")}, std::string::npos},
      {"invalid UTF-8 is dropped, the next text comes", masked(WebSocketOpcode::text, "\xff\xfe") + masked(WebSocketOpcode::text, "ok"),
       {text("ok")}, std::string::npos},
      {"ping with 4 bytes", masked(WebSocketOpcode::ping, "abcd"), {ping("abcd")}, std::string::npos},
      {"unmasked ping", bytes({0x89, 0x00}), {ping("")}, std::string::npos},
      {"ping with 200 bytes", masked(WebSocketOpcode::ping, twoHundred), {ping(twoHundred)}, std::string::npos},
      {"pong", masked(WebSocketOpcode::pong, "x"), {pong("x")}, std::string::npos},
      {"binary is skipped", masked(WebSocketOpcode::binary, "\x01\x02") + masked(WebSocketOpcode::text, "after"), {text("after")}, std::string::npos},
      {"reserved opcodes are skipped", rawFrame(0x83, "r3") + rawFrame(0x8F, "rf") + masked(WebSocketOpcode::text, "after"),
       {text("after")}, std::string::npos},
      {"reserved bits are not examined", rawFrame(0xF1, "rsv"), {text("rsv")}, std::string::npos},
      {"first fragment is a message, continuations are skipped",
       rawFrame(0x01, R"({"type":)") + rawFrame(0x00, R"("reset")") + rawFrame(0x80, "}"),
       {text(R"({"type":)")}, std::string::npos},
      {"close", closeFrame, {closed()}, std::string::npos, true},
      {"close with status", masked(WebSocketOpcode::close, "\x03\xe8"), {closed("\x03\xe8")}, std::string::npos, true},
      {"nothing is taken after a close", masked(WebSocketOpcode::text, "a") + closeFrame + masked(WebSocketOpcode::text, "b"),
       {text("a"), closed()}, 7 + closeFrame.size(), true},
  };
}

TEST(WebSocketFrameDecoder, DecodesFrames) {
  for (const DecodeCase& c : decodeCases()) {
    for (Feeding feeding : kFeedings) {
      SCOPED_TRACE(c.name + ", " + feedingName(feeding));
      WebSocketFrameDecoder decoder;
      std::vector<WebSocketEvent> events;
      const std::size_t consumed = feedDecoder(decoder, c.input, feeding, events);
      // npos in the table means all input was consumed. The byte-by-byte sum must match, so bytes
      // of a partial frame count as taken while the decoder holds them.
      EXPECT_EQ(consumed, c.consumed == std::string::npos ? c.input.size() : c.consumed);
      EXPECT_EQ(events, c.events);
      EXPECT_EQ(decoder.isClosed(), c.closed);
      EXPECT_FALSE(decoder.error().has_value());
    }
  }
}

struct ErrorCase {
  std::string name;
  std::size_t limit;
  std::string input;
  RemoteCodecError error;
  std::vector<WebSocketEvent> events;
};

std::vector<ErrorCase> errorCases() {
  const std::string first = masked(WebSocketOpcode::text, "first");  // 11 bytes
  // A 64-bit length with its top bit set is forbiddenLength; any other length above the limit is
  // payloadTooLarge. The error's second field is the offending frame's offset in the whole stream,
  // 11 in the last row, after the first frame's event has already been delivered.
  return {
      {"64-bit length with the top bit", WebSocketFrameDecoder::kDefaultMaxPayloadBytes,
       bytes({0x81, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0x05, 1, 2, 3, 4}), {RemoteCodecErrorKind::forbiddenLength, 0}, {}},
      {"largest 64-bit length", WebSocketFrameDecoder::kDefaultMaxPayloadBytes,
       bytes({0x81, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), {RemoteCodecErrorKind::payloadTooLarge, 0}, {}},
      {"one byte over the default limit", WebSocketFrameDecoder::kDefaultMaxPayloadBytes,
       bytes({0x81, 0xFF, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01}), {RemoteCodecErrorKind::payloadTooLarge, 0}, {}},
      {"16-bit length over a small limit", 100, bytes({0x81, 0xFE, 0x00, 101}), {RemoteCodecErrorKind::payloadTooLarge, 0}, {}},
      {"short length over a tiny limit", 4, masked(WebSocketOpcode::text, "12345"), {RemoteCodecErrorKind::payloadTooLarge, 0}, {}},
      {"the position is the offending frame's start", WebSocketFrameDecoder::kDefaultMaxPayloadBytes,
       first + bytes({0x81, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}), {RemoteCodecErrorKind::forbiddenLength, first.size()}, {text("first")}},
  };
}

TEST(WebSocketFrameDecoder, RefusesForbiddenAndOversizedLengthsBeforeBuffering) {
  for (const ErrorCase& c : errorCases()) {
    for (Feeding feeding : kFeedings) {
      SCOPED_TRACE(c.name + ", " + feedingName(feeding));
      WebSocketFrameDecoder decoder(c.limit);
      std::vector<WebSocketEvent> events;
      // The 64 extra bytes give the decoder data past the header, so the refusal must come from
      // the header and not from input running out.
      feedDecoder(decoder, c.input + std::string(64, 'z'), feeding, events);
      EXPECT_EQ(decoder.error(), c.error);
      EXPECT_EQ(events, c.events);
      // The error stays and nothing more is taken.
      EXPECT_EQ(decoder.feed(masked(WebSocketOpcode::text, "later"), events), 0u);
      EXPECT_EQ(events, c.events);
    }
  }
}

TEST(WebSocketFrameDecoder, PayloadAtTheLimitIsAccepted) {
  // A payload of exactly kDefaultMaxPayloadBytes is accepted; the error table shows one byte more
  // is refused.
  const std::string payload(WebSocketFrameDecoder::kDefaultMaxPayloadBytes, 'q');
  for (Feeding feeding : kFeedings) {
    SCOPED_TRACE(feedingName(feeding));
    WebSocketFrameDecoder decoder;
    std::vector<WebSocketEvent> events;
    feedDecoder(decoder, masked(WebSocketOpcode::text, payload), feeding, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, payload);
    EXPECT_FALSE(decoder.error().has_value());
  }
}

// finish() marks the end of input. It is an error only while an unfinished frame is buffered, and
// the position is that frame's start: frame.size() when the second frame is cut after 7 bytes.
TEST(WebSocketFrameDecoder, EndOfStreamInsideAFrameIsTruncated) {
  const std::string frame = masked(WebSocketOpcode::text, "abc");
  const struct {
    const char* name;
    std::string input;
    std::optional<RemoteCodecError> error;
  } cases[] = {
      {"nothing", "", std::nullopt},
      {"after a whole frame", frame, std::nullopt},
      {"one header byte", frame.substr(0, 1), RemoteCodecError{RemoteCodecErrorKind::truncated, 0}},
      {"inside the mask", frame.substr(0, 4), RemoteCodecError{RemoteCodecErrorKind::truncated, 0}},
      {"inside the payload", frame + frame.substr(0, 7), RemoteCodecError{RemoteCodecErrorKind::truncated, frame.size()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketFrameDecoder decoder;
    std::vector<WebSocketEvent> events;
    decoder.feed(c.input, events);
    decoder.finish();
    EXPECT_EQ(decoder.error(), c.error);
  }
}

TEST(WebSocketFrameDecoder, RoundTripsEveryLengthForm) {
  // These lengths sit on each boundary: 125 is the last 7-bit length, 126 to 65535 use the 2-byte
  // form and 65536 needs the 8-byte form. Unmasked and masked frames both decode.
  for (std::size_t length : {0u, 1u, 125u, 126u, 127u, 65535u, 65536u}) {
    SCOPED_TRACE(length);
    const std::string payload(length, 'w');
    WebSocketFrameDecoder decoder;
    std::vector<WebSocketEvent> events;
    // Both frames fed at once are consumed exactly, so nothing is held back after a complete
    // frame.
    EXPECT_EQ(decoder.feed(makeTextFrame(payload) + masked(WebSocketOpcode::text, payload), events),
              makeTextFrame(payload).size() + masked(WebSocketOpcode::text, payload).size());
    EXPECT_EQ(events, (std::vector<WebSocketEvent>{text(payload), text(payload)}));
  }
}

}  // namespace
}  // namespace cw::test
