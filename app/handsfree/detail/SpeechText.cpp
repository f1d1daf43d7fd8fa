/*
 * Lowercases UTF-8 and turns it into one 32-bit key per grapheme cluster via ICU, using a
 * per-thread break iterator, or one key per code point when ICU gives no iterator.
 */
#include "app/handsfree/detail/SpeechText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <climits>
#include <cstdint>
#include <memory>

namespace cw::detail {
namespace {

// One above U+10FFFF, so no code point reaches it.
constexpr std::uint32_t kFirstClusterKey = 0x110000;

char32_t clusterKey(std::string_view cluster) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(cluster.data());
  const auto length = static_cast<int32_t>(cluster.size());
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s, i, length, c);
  // One decode consuming all bytes means a single code point, kept as itself or, if invalid, as
  // U+FFFD.
  if (i == length) return c < 0 ? U'\uFFFD' : char32_t(c);
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char b : cluster) hash = (hash ^ b) * 16777619u;
  // Keys land in [0x110000, UINT32_MAX) and never on a code point; distinct clusters can still
  // collide.
  return char32_t(kFirstClusterKey + hash % (UINT32_MAX - kFirstClusterKey));
}

icu::BreakIterator* characterIterator() {
  // thread_local because the iterator holds the text it scans, so threads cannot share one; null
  // if ICU cannot create it.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return iterator.get();
}

}  // namespace

std::string lowercased(std::string_view utf8) {
  // ICU lengths are int32_t, so longer input is cut at INT32_MAX bytes.
  if (utf8.size() > INT32_MAX) utf8 = utf8.substr(0, INT32_MAX);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::u32string graphemeKeys(std::string_view utf8) {
  std::u32string keys;
  bool plain = true;
  for (unsigned char b : utf8)
    if (b >= 0x80 || b == '\r') plain = false;
  if (plain) return std::u32string(utf8.begin(), utf8.end());

  if (utf8.size() > INT32_MAX) utf8 = utf8.substr(0, INT32_MAX);
  icu::BreakIterator* it = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUTF8(&text, utf8.data(), int64_t(utf8.size()), &status);
  if (it && U_SUCCESS(status)) it->setText(&text, status);
  if (!it || U_FAILURE(status)) {
    // No ICU iterator: fall back to one key per code point.
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    int32_t i = 0;
    while (i < int32_t(utf8.size())) {
      UChar32 c;
      U8_NEXT(s, i, int32_t(utf8.size()), c);
      keys.push_back(c < 0 ? U'\uFFFD' : char32_t(c));
    }
    utext_close(&text);
    return keys;
  }
  int32_t start = it->first();
  // Over a UTF-8 UText the boundaries are byte offsets, so each pair of boundaries slices one
  // cluster's bytes.
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
    keys.push_back(clusterKey(utf8.substr(std::size_t(start), std::size_t(end - start))));
  utext_close(&text);
  return keys;
}

}  // namespace cw::detail
