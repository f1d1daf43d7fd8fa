#include "platform/foundation/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::test {
namespace {

TEST(Unicode, WhitespaceAndNewlinesAreZPlusControlsAndNextLine) {
  const std::vector<char32_t> yes{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20,   0x85,   0xA0,   0x1680, 0x2000,
                                  0x2007, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  const std::vector<char32_t> no{0x00, 0x08, 0x0E, 0x1C, 0x1F, 'a', 0x200B, 0x180E, 0xFEFF, 0x2060, 0x110000};
  for (char32_t c : yes) EXPECT_TRUE(isWhitespaceOrNewline(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : no) EXPECT_FALSE(isWhitespaceOrNewline(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Unicode, TrimWhitespaceAndNewlines) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"text", "text"},
      {"  text  ", "text"},
      {"\t\ttext\t", "text"},
      {"\r\ntext\r\n", "text"},
      {"\u00A0 text\n", "text"},                      // no-break space
      {"\u2028text\u2029", "text"},                   // line and paragraph separators
      {"\u0085text\u0085", "text"},                   // next line
      {"\u3000\u205F text \u202F", "text"},           // ideographic, math and narrow spaces
      {" inner  spaces\tstay ", "inner  spaces\tstay"},
      {" \t\r\n\u00A0\u2028\u0085\v\f ", ""},         // only whitespace
      {"\u200Btext\u200B", "\u200Btext\u200B"},       // zero-width space is not whitespace
      {"\xEF\xBB\xBFtext", "\xEF\xBB\xBFtext"},       // nor is the byte-order mark
      {" \xFF text \xFE ", "\xFF text \xFE"},         // invalid bytes are kept
      {"\xFF", "\xFF"},
      {"text \xE2\x80", "text \xE2\x80"},             // truncated sequence at the end
      {"\xE2\x80 text", "\xE2\x80 text"},
      {"x\xE2\xE2\x80\xA8", "x\xE2"},                 // stray lead byte before a separator
      {"\xC2\x85\xC2", "\xC2"},                       // NEL, then a lone lead byte
      {" \xC0\xA0 ", "\xC0\xA0"},                     // an overlong space is no space
      {" \xED\xA0\x80 ", "\xED\xA0\x80"},             // a surrogate is kept as is
      {"\u00A0\xF0\x9F\x8E\xAC\u00A0", "\xF0\x9F\x8E\xAC"},  // a four-byte character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimWhitespaceAndNewlines(c.in), c.out) << '"' << c.in << '"';
    EXPECT_EQ(isBlank(c.in), c.out.empty()) << '"' << c.in << '"';
  }
}

TEST(Unicode, TrimKeepsEmbeddedNulBytes) {
  const std::string in(" a\0b ", 5);
  EXPECT_EQ(trimWhitespaceAndNewlines(in), std::string("a\0b", 3));
}

TEST(Unicode, IsValidUtf8) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases{
      {"", true},
      {"ascii", true},
      {"\u00e9\u65e5\U0001F3AC", true},
      {std::string("a\0b", 3), true},
      {"\xEF\xBF\xBF", true},     // U+FFFF, a noncharacter but valid
      {"\xF4\x8F\xBF\xBF", true}, // U+10FFFF
      {"\x80", false},            // stray continuation byte
      {"\xC3", false},            // truncated
      {"\xE2\x82", false},
      {"\xC0\xAF", false},        // overlong
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},    // surrogate
      {"\xF4\x90\x80\x80", false},// past U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFE", false},
      {"ok\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << '"' << c.text << '"';
}

TEST(Unicode, SanitizeUtf8ReplacesEachInvalidSequence) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"plain \u00e9\U0001F3AC", "plain \u00e9\U0001F3AC"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xC3", fffd},
      {"\xE2\x82" "a", fffd + "a"},      // a truncated sequence is one replacement
      {"\xFF\xFE", fffd + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},  // a surrogate's bytes are each invalid
      {"x\xC0\xAFy", "x" + fffd + fffd + "y"},
  };
  for (const auto& c : cases) {
    const std::string got = sanitizeUtf8(c.in);
    EXPECT_EQ(got, c.out) << '"' << c.in << '"';
    EXPECT_TRUE(isValidUtf8(got));
  }
}

}  // namespace
}  // namespace cw::test
