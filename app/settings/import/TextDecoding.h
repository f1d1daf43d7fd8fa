// Text decoding for the import readers: UTF-8 output from code points, Windows code pages and
// UTF-16, the way word processors store text.
//
//   std::string out;
//   appendUtf8(out, U'é');
//   CodePageDecoder dec(1252);  dec.append(out, "\xe9");   // "é"
//
// Pure; any thread (a decoder is used by one thread at a time).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cw {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kLineSeparator = 0x2028;  // a soft line break in imported text

// Appends `c` as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t c);

// The Unicode character of one byte of Windows-1252 (its five unassigned bytes map to
// themselves, as Windows does).
[[nodiscard]] char32_t cp1252ToUnicode(std::uint8_t byte);

// Appends little-endian UTF-16 code units as UTF-8, pairing surrogates; a lone surrogate
// becomes U+FFFD.
void appendUtf16LE(std::string& out, std::string_view bytes);

// Decodes bytes of one Windows code page (1252, 1250, 932, 10000 for Mac Roman, 65001 for
// UTF-8, ...). Code pages the system does not know decode as 1252.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(int codePage);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  [[nodiscard]] int codePage() const { return codePage_; }
  // Appends the decoded bytes; a byte sequence the code page does not map gives U+FFFD.
  void append(std::string& out, std::string_view bytes);

 private:
  struct Converter;
  int codePage_;
  std::unique_ptr<Converter> converter_;  // none for 1252 and 65001, which need no ICU
};

}  // namespace cw
