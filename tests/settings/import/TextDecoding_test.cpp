// UTF-8 output from code points, Windows code pages and UTF-16.
#include "app/settings/import/TextDecoding.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

TEST(TextDecoding, CodePoints) {
  std::string out;
  // The surrogate 0xD800 and 0x110000, one past the Unicode range, are not encodable code points,
  // and each must become U+FFFD.
  for (char32_t c : {U'a', U'é', U'€', U'😀', char32_t{0xD800}, char32_t{0x110000}}) appendUtf8(out, c);
  EXPECT_EQ(out, "aé€😀\uFFFD\uFFFD");
}

TEST(TextDecoding, Windows1252) {
  EXPECT_EQ(cp1252ToUnicode(0x80), U'€');
  EXPECT_EQ(cp1252ToUnicode(0x93), U'“');
  EXPECT_EQ(cp1252ToUnicode(0x97), U'—');
  EXPECT_EQ(cp1252ToUnicode(0x81), 0x81u) << "unassigned bytes keep their value";
  EXPECT_EQ(cp1252ToUnicode(0xE9), U'é');
  EXPECT_EQ(cp1252ToUnicode(0x41), U'A');
}

TEST(TextDecoding, Utf16PairsSurrogates) {
  std::string out;
  // The explicit length 12 keeps the embedded NULs. The little-endian units are 0x0061, the pair
  // 0xD83D 0xDE00 (giving U+1F600), a lone 0xD800 followed by 0x0021, and a lone 0xDC00 at the
  // end. Each lone surrogate becomes U+FFFD.
  appendUtf16LE(out, std::string("a\0\x3D\xD8\x00\xDE\x00\xD8!\0\x00\xDC", 12));
  EXPECT_EQ(out, "a😀\uFFFD!\uFFFD");
}

TEST(TextDecoding, CodePages) {
  struct Case {
    int codePage;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {1252, "caf\xE9 \x80", "café €"},
      {1250, "\x8A\xE8", "Šč"},
      {1251, "\xcf\xf0\xe8", "При"},
      {932, "\x93\xfa\x96\x7b", "日本"},
      {10000, "caf\x8e", "café"},
      {65001, "ok \xC3\xA9 \xFF", "ok é \uFFFD"},
      {4242, "\xE9", "é"},  // unknown: read as 1252
  };
  // A fresh decoder is built for each code page, so no case depends on an earlier one. 65001
  // decodes as UTF-8, with the stray 0xFF becoming U+FFFD.
  for (const Case& c : cases) {
    CodePageDecoder decoder(c.codePage);
    std::string out;
    decoder.append(out, c.bytes);
    EXPECT_EQ(out, c.text) << c.codePage;
  }
}

}  // namespace
}  // namespace cw::test
