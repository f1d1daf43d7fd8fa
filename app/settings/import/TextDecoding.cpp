/*
 * Converts the encodings that word-processor files use into UTF-8: single code points, UTF-16LE
 * units, checked UTF-8 and Windows code pages. CodePageDecoder handles 1252 and 65001 itself and
 * opens an ICU converter for any other page, trying several names and falling back to 1252 when
 * none opens. Its ICU path decodes to UTF-16 units, repacks them as little-endian bytes and sends
 * them through appendUtf16LE, so surrogate pairing and replacement follow one set of rules.
 * Invalid input gives U+FFFD rather than an error.
 */
#include "app/settings/import/TextDecoding.h"

#include <unicode/ucnv.h>

#include <array>
#include <vector>

namespace cw {
namespace {

// Windows-1252 bytes 0x80-0x9F; the rest are Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Copies well-formed UTF-8 through unchanged and checks each multi-byte sequence by decoding it:
// the lead byte fixes the length, the payload bits and the smallest code point that length may
// encode.
void appendUtf8Checked(std::string& out, std::string_view bytes) {
  // Invalid sequences become U+FFFD, one per maximal bad prefix.
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<std::uint8_t>(bytes[i]);
    if (b0 < 0x80) {
      // A run of ASCII is appended in one call rather than byte by byte.
      std::size_t ascii = i + 1;
      while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80) ++ascii;
      out.append(bytes.substr(i, ascii - i));
      i = ascii;
      continue;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    // A stray continuation byte (0x80-0xBF) or a lead byte of 0xF8 or above leaves len at 0, so it
    // is replaced.
    if ((b0 & 0xE0) == 0xC0) len = 2, c = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) len = 3, c = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) len = 4, c = b0 & 0x07, min = 0x10000;
    // Guards the reads below: a sequence cut off by the end of the input is invalid.
    bool ok = len > 0 && i + len <= bytes.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto b = static_cast<std::uint8_t>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and encoded surrogates. Example: C0 80 decodes
    // to 0, below the minimum 0x80, so C0 becomes U+FFFD and the next pass replaces the lone 80 as
    // well.
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      appendUtf8(out, kReplacementCharacter);
      // Advancing a single byte lets a valid sequence right after a bad lead byte still decode.
      ++i;
    }
  }
}

}  // namespace

// Chooses the shortest form by range; U+00E9 gives 0xC0|(0xE9>>6) = C3, then 0x80|(0xE9&0x3F) =
// A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t cp1252ToUnicode(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

void appendUtf16LE(std::string& out, std::string_view bytes) {
  char32_t high = 0;
  // A trailing odd byte has no partner and is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    // A high surrogate waits for its low partner; a second high surrogate in a row replaces the
    // first one with U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (high) appendUtf8(out, kReplacementCharacter);
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      if (high) appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      else appendUtf8(out, kReplacementCharacter);
      high = 0;
      continue;
    }
    if (high) appendUtf8(out, kReplacementCharacter);
    high = 0;
    appendUtf8(out, unit);
  }
  // A high surrogate still pending at the end never got its pair.
  if (high) appendUtf8(out, kReplacementCharacter);
}

struct CodePageDecoder::Converter {
  UConverter* handle = nullptr;
  ~Converter() {
    if (handle) ucnv_close(handle);
  }
};

CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage) {
  // These two pages are decoded in append without ICU, so no converter is opened.
  if (codePage == 1252 || codePage == 65001) return;
  auto converter = std::make_unique<Converter>();
  std::vector<std::string> names;
  // Names are tried in order and the first one ICU opens wins; 10000 tries the Mac Roman alias
  // first.
  if (codePage == 10000) names.push_back("macintosh");
  names.push_back("windows-" + std::to_string(codePage));
  names.push_back("cp" + std::to_string(codePage));
  names.push_back("ibm-" + std::to_string(codePage));
  for (const std::string& name : names) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &status);
    if (U_SUCCESS(status) && c) {
      converter->handle = c;
      break;
    }
    // A converter that opened with a failing status is closed before the next name is tried.
    if (c) ucnv_close(c);
  }
  if (converter->handle) {
    UErrorCode status = U_ZERO_ERROR;
    const UChar sub[] = {0xFFFD};
    // Makes ICU put U+FFFD in place of bytes the code page does not map.
    ucnv_setSubstString(converter->handle, sub, 1, &status);
    converter_ = std::move(converter);
  } else {
    // No name opened: codePage() then reports 1252 and append takes the built-in 1252 path.
    codePage_ = 1252;
  }
}

CodePageDecoder::~CodePageDecoder() = default;

void CodePageDecoder::append(std::string& out, std::string_view bytes) {
  if (bytes.empty()) return;
  if (codePage_ == 65001) {
    appendUtf8Checked(out, bytes);
    return;
  }
  // Without a converter the page is 1252: ASCII runs are copied, and every other byte is looked up
  // with cp1252ToUnicode.
  if (!converter_) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      std::size_t ascii = i;
      while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80) ++ascii;
      out.append(bytes.substr(i, ascii - i));
      if (ascii < bytes.size()) appendUtf8(out, cp1252ToUnicode(static_cast<std::uint8_t>(bytes[ascii++])));
      i = ascii;
    }
    return;
  }
  // Room for two UTF-16 units per input byte plus four; if ICU needs more it reports a buffer
  // overflow, which is handled as a failure below.
  std::vector<UChar> units(bytes.size() * 2 + 4);
  UErrorCode status = U_ZERO_ERROR;
  // Clears shift or partial-sequence state left over from an earlier call, so each append decodes
  // on its own.
  ucnv_reset(converter_->handle);
  const int32_t n = ucnv_toUChars(converter_->handle, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) || n < 0) {
    // A failed conversion gives one U+FFFD per input byte.
    for (std::size_t i = 0; i < bytes.size(); ++i) appendUtf8(out, kReplacementCharacter);
    return;
  }
  // Repacking the units as little-endian bytes lets appendUtf16LE pair surrogates exactly as it
  // does for UTF-16 input.
  std::string le;
  le.reserve(static_cast<std::size_t>(n) * 2);
  for (int32_t i = 0; i < n; ++i) {
    le.push_back(static_cast<char>(units[i] & 0xFF));
    le.push_back(static_cast<char>(units[i] >> 8));
  }
  appendUtf16LE(out, le);
}

}  // namespace cw
