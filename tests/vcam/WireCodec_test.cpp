/*
 * Round-trips every message type through the wire encoder and decoder, and feeds the decoder
 * malformed, cut-short, too deep and too large packets. Each malformed case must yield no message
 * and a typed error that names the bad field where there is one. sample gives each type a message
 * with its type-specific members filled, so a round trip covers every member the type carries.
 */
#include "platform/vcam/WireCodec.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using namespace vcam;

// Every message gets request 7 and the members its type uses; listDevices carries nothing beyond
// these.
Message sample(MessageType t) {
  Message m = messageOf(t);
  m.request = 7;
  switch (t) {
    case MessageType::hello:
      m.protocol = 1;
      m.name = "com.orbelfin.cuewright.CameraExtension";
      break;
    case MessageType::devices:
      m.devices = {{"dev-1", "cuewright Camera",
                    {{"s-1", "cuewright Camera Stream", StreamDirection::source, "hostTime",
                      {{"BGRA", 1280, 720, {1, 30}, {1, 30}}}},
                     {"s-2", "cuewright Camera Input", StreamDirection::sink, "hostTime", {}}}}};
      break;
    case MessageType::properties:
      m.object = "dev-1";
      m.propertyNames = {"model", "transportType"};
      break;
    case MessageType::propertyValues:
    case MessageType::setProperties:
      m.object = "s-1";
      m.values = {{"activeFormatIndex", std::int64_t{0}}, {"frameDuration", Fraction{1, 30}}, {"model", std::string("x")}};
      break;
    case MessageType::start:
    case MessageType::stop:
    case MessageType::consume: m.object = "s-2"; break;
    case MessageType::result: m.status = 4; break;
    case MessageType::consumeFailed:
      m.object = "s-2";
      m.status = 9;
      break;
    case MessageType::frame:
      // A 1280 by 720 BGRA frame has 4 bytes a pixel, so the stride is 1280 × 4 = 5120 and the
      // size is 5120 × 720.
      m.frame = {"s-1", 3, -5, 1280, 720, 5120, "BGRA", 5120ull * 720, true};
      break;
    case MessageType::listDevices: break;
  }
  return m;
}

TEST(WireCodec, EveryMessageComesBackAsItWent) {
  for (MessageType t : {MessageType::hello, MessageType::listDevices, MessageType::devices, MessageType::properties,
                        MessageType::propertyValues, MessageType::setProperties, MessageType::start, MessageType::stop,
                        MessageType::result, MessageType::consume, MessageType::consumeFailed, MessageType::frame}) {
    SCOPED_TRACE(messageTypeName(t));
    const Message m = sample(t);
    // The message must come back equal to the one encoded; on failure the error kind and the field
    // are printed.
    const DecodeResult r = decodeMessage(encodeMessage(m));
    ASSERT_TRUE(r.message) << wireErrorName(r.error.kind) << " " << r.error.field;
    EXPECT_EQ(*r.message, m);
  }
}

TEST(WireCodec, MalformedPacketsAreTypedErrors) {
  struct Case {
    std::string packet;
    WireErrorKind kind;
    std::string field;
  };
  // The field is empty for errors that concern the whole packet and names the member otherwise,
  // including a key inside values such as "a".
  const Case cases[] = {
      {"", WireErrorKind::notJson, ""},
      {"{\"type\":", WireErrorKind::notJson, ""},
      {"[1,2]", WireErrorKind::notAnObject, ""},
      {"{}", WireErrorKind::missingField, "type"},
      {"{\"type\":3}", WireErrorKind::badField, "type"},
      {"{\"type\":\"launch\"}", WireErrorKind::unknownType, "type"},
      {"{\"type\":\"start\"}", WireErrorKind::missingField, "object"},
      {"{\"type\":\"start\",\"object\":5}", WireErrorKind::badField, "object"},
      {"{\"type\":\"start\",\"object\":\"a\",\"request\":-1}", WireErrorKind::badField, "request"},
      {"{\"type\":\"result\",\"status\":1.5}", WireErrorKind::badField, "status"},
      {"{\"type\":\"result\",\"status\":99999999999}", WireErrorKind::badField, "status"},
      {"{\"type\":\"frame\",\"frame\":{\"stream\":\"s\",\"sequence\":1,\"hostTime\":1,\"width\":0,\"height\":720,"
       "\"stride\":5120,\"format\":\"BGRA\",\"size\":1}}",
       WireErrorKind::badField, "width"},
      {"{\"type\":\"frame\",\"frame\":{\"stream\":\"s\",\"sequence\":1,\"hostTime\":1,\"width\":4,\"height\":4,"
       "\"stride\":-16,\"format\":\"BGRA\",\"size\":1}}",
       WireErrorKind::badField, "stride"},
      {"{\"type\":\"properties\",\"object\":\"x\",\"propertyNames\":[1]}", WireErrorKind::badField, "propertyNames"},
      {"{\"type\":\"setProperties\",\"object\":\"x\",\"values\":{\"a\":[1]}}", WireErrorKind::badField, "a"},
      {"{\"type\":\"setProperties\",\"object\":\"x\",\"values\":{\"a\":{\"value\":1,\"timescale\":0}}}",
       WireErrorKind::badField, "timescale"},
      {"{\"type\":\"devices\",\"devices\":[{\"id\":\"d\",\"name\":\"n\",\"streams\":[{\"id\":\"s\",\"name\":\"n\","
       "\"direction\":\"sideways\",\"clock\":\"hostTime\",\"formats\":[]}]}]}",
       WireErrorKind::badField, "direction"},
      {"{\"type\":\"hello\",\"protocol\":1,\"name\":\"" + std::string(300, 'x') + "\"}", WireErrorKind::badField, "name"},
      {std::string(20, '[') + std::string(20, ']'), WireErrorKind::tooDeep, ""},
      {std::string(70 * 1024, ' '), WireErrorKind::tooLarge, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packet.substr(0, 80));
    const DecodeResult r = decodeMessage(c.packet);
    EXPECT_FALSE(r.message);
    EXPECT_EQ(r.error.kind, c.kind) << wireErrorName(r.error.kind);
    EXPECT_EQ(r.error.field, c.field);
  }
}

// Each prefix, from empty up to one byte short of the whole encoded devices message, must be
// refused.
TEST(WireCodec, EveryCutShortPacketIsRefusedWithoutHarm) {
  const std::string whole = encodeMessage(sample(MessageType::devices));
  for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(decodeMessage(whole.substr(0, n)).message) << n;
}

TEST(WireCodec, TheDepthLimitCountsOnlyBracketsOutsideTexts) {
  Message m = messageOf(MessageType::hello);
  m.protocol = 1;
  // Forty '[' inside a string value do not count toward the depth limit, so this message still
  // decodes.
  m.name = std::string(40, '[');
  EXPECT_TRUE(decodeMessage(encodeMessage(m)).message);
  const std::string at = std::string(9, '[');
  // For nine nested '[' the error is placed at offset 8, the ninth bracket, rather than at the end
  // of the text.
  EXPECT_EQ(decodeMessage(at).error.offset, 8u);
}

TEST(WireCodec, UnknownMembersAreIgnored) {
  // The unknown member "extra", nested object and all, is skipped and the known members still
  // decode.
  const DecodeResult r = decodeMessage("{\"type\":\"stop\",\"object\":\"s\",\"extra\":{\"deep\":1}}");
  ASSERT_TRUE(r.message);
  EXPECT_EQ(r.message->object, "s");
}

}  // namespace
}  // namespace cw::test
