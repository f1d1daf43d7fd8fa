/*
 * Checks base64Encode, base64UrlEncode and base64Decode against the RFC 4648 vectors, the URL
 * alphabet, malformed input and a round trip of every byte value.
 */
#include "platform/foundation/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::test {
namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Base64, Rfc4648TestVectors) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  const std::vector<Case> cases{
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(base64Encode(bytes(c.plain)), c.encoded);
    std::vector<std::uint8_t> out{0xAA};  // replaced, not appended to
    ASSERT_TRUE(base64Decode(c.encoded, out));
    EXPECT_EQ(out, bytes(c.plain));
    // Padding is optional when decoding.
    std::string unpadded = c.encoded;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    // out still holds the previous result, so this decode is also checked to replace it.
    ASSERT_TRUE(base64Decode(unpadded, out));
    EXPECT_EQ(out, bytes(c.plain));
  }
}

TEST(Base64, UrlAlphabetWithoutPadding) {
  // These bytes split into the 6-bit groups 62, 63, 62, 63, so every output character is one of
  // the two that differ between the alphabets.
  const std::vector<std::uint8_t> in{0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64Encode(in), "+/+/");
  EXPECT_EQ(base64UrlEncode(in), "-_-_");
  // Unpadded, 1 byte needs 2 characters and 2 bytes need 3. So 16 bytes make 5 full groups (20
  // characters) plus one byte (2), which is 22.
  EXPECT_EQ(base64UrlEncode(bytes("f")), "Zg");
  EXPECT_EQ(base64UrlEncode(bytes("fo")), "Zm8");
  // A 128-bit key is 22 characters.
  EXPECT_EQ(base64UrlEncode(std::vector<std::uint8_t>(16, 0xFF)).size(), 22u);
}

TEST(Base64, RejectsMalformedText) {
  std::vector<std::uint8_t> out;
  // The cases are a lone leftover character, 5 characters, a character outside the alphabet,
  // embedded whitespace, the URL alphabet, and data after padding.
  for (const char* bad : {"Z", "Zm9vY", "Zm9v!", "Zm 9v", "Zm9v\n", "-_8=", "Zg=a"}) {
    EXPECT_FALSE(base64Decode(bad, out)) << bad;
  }
}

TEST(Base64, EveryByteRoundTrips) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // The lengths cover each remainder mod 3 (254 gives 2, 255 gives 0, 256 gives 1), and 256 covers
  // every byte value.
  for (std::size_t n : {0u, 1u, 2u, 3u, 254u, 255u, 256u}) {
    std::vector<std::uint8_t> in(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(base64Decode(base64Encode(in), out));
    EXPECT_EQ(out, in);
  }
}

}  // namespace
}  // namespace cw::test
