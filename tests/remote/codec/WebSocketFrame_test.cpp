/*
 * Tests the frame encoders. makeTextFrame chooses the 7-bit, 2-byte or 8-byte length form by
 * payload size and leaves the frame unmasked. encodeWebSocketFrame masks only when given a mask,
 * makePongFrame echoes payloads of up to 125 bytes, and makeCloseFrame sends no status code.
 */
#include "app/remote/codec/WebSocketFrame.h"

#include <gtest/gtest.h>

#include "tests/remote/codec/detail/RemoteCodecFeeding.h"

namespace cw::test {
namespace {

// 126 and 127 in the length byte are markers for the longer forms, so a payload of 126 bytes
// already needs the 2-byte form.
TEST(WebSocketFrame, TextFrameLengthForms) {
  const struct {
    std::size_t length;
    std::string header;
  } cases[] = {
      {0, bytes({0x81, 0x00})},
      {5, bytes({0x81, 0x05})},
      {125, bytes({0x81, 125})},
      {126, bytes({0x81, 126, 0x00, 126})},
      {65535, bytes({0x81, 126, 0xFF, 0xFF})},
      {65536, bytes({0x81, 127, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string payload(c.length, 'x');
    const std::string frame = makeTextFrame(payload);
    EXPECT_EQ(frame.substr(0, c.header.size()), c.header);
    EXPECT_EQ(frame.substr(c.header.size()), payload);
  }
}

TEST(WebSocketFrame, MaskedFrameMatchesTheRfcExample) {
  // RFC 6455 section 5.7: a masked "Hello".
  EXPECT_EQ(encodeWebSocketFrame(WebSocketOpcode::text, "Hello", WebSocketMask{0x37, 0xfa, 0x21, 0x3d}),
            bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
  EXPECT_EQ(encodeWebSocketFrame(WebSocketOpcode::ping, "Hello"), bytes({0x89, 0x05, 'H', 'e', 'l', 'l', 'o'}));
}

// Control frames may carry at most 125 payload bytes, so a longer ping payload gets an empty pong
// rather than a truncated echo.
TEST(WebSocketFrame, PongEchoesShortPayloadsOnly) {
  EXPECT_EQ(makePongFrame("abcd"), bytes({0x8A, 0x04, 'a', 'b', 'c', 'd'}));
  EXPECT_EQ(makePongFrame(""), bytes({0x8A, 0x00}));
  const std::string longest(125, 'p');
  EXPECT_EQ(makePongFrame(longest), bytes({0x8A, 125}) + longest);
  EXPECT_EQ(makePongFrame(std::string(126, 'p')), bytes({0x8A, 0x00}));
  EXPECT_EQ(makePongFrame(std::string(200, 'p')), bytes({0x8A, 0x00}));
}

// 0x88 is FIN plus the close opcode, and the zero length means no status code follows.
TEST(WebSocketFrame, CloseFrameHasNoStatus) { EXPECT_EQ(makeCloseFrame(), bytes({0x88, 0x00})); }

}  // namespace
}  // namespace cw::test
