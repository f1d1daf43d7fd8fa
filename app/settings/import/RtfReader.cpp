#include "app/settings/import/RtfReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/settings/import/ListMarkers.h"
#include "app/settings/import/TextDecoding.h"

namespace cw {
namespace {

// The \fcharset value that currentCodePage treats as a symbol font.
constexpr int kSymbolCharset = 2;
// Pseudo code pages of symbol-charset fonts: letters in body text, and a list's marker.
constexpr int kSymbolText = -2;
constexpr int kSymbolMarker = -3;
// Only the first 32 letters of a control word are kept as its name; the rest are still consumed.
constexpr std::size_t kMaxControlWordLength = 32;
// Digits past ten are consumed but not added, so a parameter stays below 10^10 and fits its 64-bit
// value.
constexpr int kMaxParameterDigits = 10;

// Destinations whose text is no part of the script.
constexpr std::array<std::string_view, 45> kDroppedDestinations = {
    "fonttbl",  "colortbl",  "stylesheet", "info",     "pict",       "object",     "header",      "headerl",
    "headerr",  "headerf",   "footer",     "footerl",  "footerr",    "footerf",    "footnote",    "annotation",
    "fldinst",  "listtable", "listoverridetable",      "revtbl",     "rsidtbl",    "filetbl",     "template",
    "xmlnstbl", "generator", "pgdsctbl",   "userprops", "docvar",    "xe",         "tc",          "tcn",
    "txe",      "rxe",       "shp",        "shpinst",  "shppict",    "nonshppict", "datafield",   "themedata",
    "colorschememapping",    "latentstyles", "datastore", "bkmkstart", "bkmkend",
    // What a writer repeats for readers without nested tables, after each one.
    "nonesttables"};

// Maps an \fcharset number to the code page its bytes are decoded with; a charset not listed here
// uses the document's page.
int charsetCodePage(int charset, int documentCodePage) {
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return documentCodePage;
  }
}

// State of one brace level; a new group starts as a copy of its parent, so flags such as drop and
// font last until the group that set them closes.
struct Group {
  bool drop = false;
  bool deleted = false;   // a tracked deletion: no part of the final text
  bool listText = false;  // a list paragraph's marker, as written for readers without lists
  bool fontTable = false;
  int uc = 1;
  int font = -1;  // -1: the document's default code page
};

// One font-table entry, keyed by its \f number in fonts_.
struct Font {
  int charset = 0;
  int codePage = 0;  // from \cpg; 0 when absent
};

class Reader {
 public:
  Reader(std::string_view in, const RtfLimits& limits) : in_(in), limits_(limits) {}

  ImportResult run() {
    // White space may come before the {\rtf header; input without that header is refused before
    // any text is produced.
    std::size_t start = 0;
    while (start < in_.size() && (in_[start] == ' ' || in_[start] == '\r' || in_[start] == '\n' || in_[start] == '\t'))
      ++start;
    if (!looksLikeRtf(in_.substr(start))) return ImportResult::failure("not an RTF document");
    i_ = start;
    // Untouched capacity costs nothing; most documents give at most this much text.
    out_.reserve(in_.size());
    while (i_ < in_.size()) {
      const char c = in_[i_];
      if (c == '{') {
        ++i_;
        endFallback();
        // Depth is checked before the push, so at most maxGroupDepth groups are ever open.
        if (groups_.size() >= limits_.maxGroupDepth) return ImportResult::failure("RTF groups nested too deeply");
        Group g = groups_.empty() ? Group{} : groups_.back();
        groups_.push_back(g);
        // A \* read before this brace does not reach into the new group.
        starred_ = false;
      } else if (c == '}') {
        ++i_;
        endFallback();
        // A group's buffered bytes are decoded when it closes, so they never join bytes from
        // outside it.
        flushBytes();
        if (groups_.empty()) continue;  // a stray brace
        groups_.pop_back();
        starred_ = false;
        if (groups_.empty()) break;  // the document's end; anything after it is not read
      } else if (c == '\\') {
        if (!controlWord()) return ImportResult::failure(error_);
      } else {
        ++i_;
        // Raw line breaks and NULs are not text in RTF; paragraphs come from \par.
        if (c == '\r' || c == '\n' || c == '\0') continue;
        // The fallback count is spent before the drop check, so a fallback character inside a
        // dropped group is still counted.
        if (skipFallbackUnit()) continue;
        if (dropping()) continue;
        if (c == '\t') {
          emit("\t");
          continue;
        }
        if (static_cast<unsigned char>(c) < 0x20) continue;
        // A run of plain text bytes goes in at once: nothing in it changes the code page.
        std::size_t end = i_;
        while (end < in_.size() && isPlainTextByte(in_[end])) ++end;
        // i_ already stands past the first byte of the run, so the run starts at i_ - 1.
        pushBytes(in_.substr(i_ - 1, end - i_ + 1));
        i_ = end;
      }
    }
    flushBytes();
    // A high surrogate still pending at the end becomes U+FFFD.
    endSurrogate();
    return ImportResult::success(std::move(out_));
  }

 private:
  [[nodiscard]] bool dropping() const { return groups_.empty() || groups_.back().drop || groups_.back().deleted; }
  // Words read with no open group land on a freshly reset scratch Group each time, so nothing they
  // set lasts.
  Group& group() {
    if (groups_.empty()) {
      outside_ = Group{};
      return outside_;
    }
    return groups_.back();
  }

  // A font's \cpg wins, then a symbol charset picks a pseudo page by whether the group is a list
  // marker, then the charset's page; no font, or a font number the table never defined, uses the
  // document's page.
  [[nodiscard]] int currentCodePage() const {
    if (groups_.empty()) return documentCodePage_;
    const Group& g = groups_.back();
    if (g.font < 0) return documentCodePage_;
    auto it = fonts_.find(g.font);
    if (it == fonts_.end()) return documentCodePage_;
    if (it->second.codePage > 0) return it->second.codePage;
    if (it->second.charset == kSymbolCharset) return g.listText ? kSymbolMarker : kSymbolText;
    return charsetCodePage(it->second.charset, documentCodePage_);
  }

  [[nodiscard]] static bool isPlainTextByte(char c) {
    return c != '{' && c != '}' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
  }

  // Text bytes wait here until something else is emitted, so that double-byte characters
  // written as two \'hh stay together.
  void pushByte(char b) {
    // A high surrogate not followed by its low half becomes U+FFFD before any byte is buffered.
    endSurrogate();
    const int cp = currentCodePage();
    // A change of code page flushes first, so each buffered run is decoded with one page only.
    if (!bytes_.empty() && bytesCodePage_ != cp) flushBytes();
    bytesCodePage_ = cp;
    bytes_.push_back(b);
  }
  void pushBytes(std::string_view run) {
    endSurrogate();
    const int cp = currentCodePage();
    if (!bytes_.empty() && bytesCodePage_ != cp) flushBytes();
    bytesCodePage_ = cp;
    bytes_.append(run);
  }

  void flushBytes() {
    if (bytes_.empty()) return;
    if (bytesCodePage_ == kSymbolMarker) {
      // A symbol font's letter is its private-use letter, as the Word readers see it.
      for (char b : bytes_) appendUtf8(out_, bulletLetter(0xF000 | static_cast<std::uint8_t>(b)));
    } else if (bytesCodePage_ == kSymbolText) {
      // The Symbol font's bullet; its other letters read as the ANSI page's.
      for (char b : bytes_) {
        const auto u = static_cast<std::uint8_t>(b);
        appendUtf8(out_, u == 0xB7 ? U'\u2022' : cp1252ToUnicode(u));
      }
    } else {
      // Every other page, whether from a font or from \ansicpg, goes to a decoder kept per page
      // for the whole read.
      decoder(bytesCodePage_).append(out_, bytes_);
    }
    bytes_.clear();
  }

  // Decoders are created on first use and reused for every later run in the same page.
  CodePageDecoder& decoder(int cp) {
    auto& slot = decoders_[cp];
    if (!slot) slot = std::make_unique<CodePageDecoder>(cp);
    return *slot;
  }

  void emit(std::string_view text) {
    flushBytes();
    endSurrogate();
    out_.append(text);
  }

  void emitUnit(std::int64_t param) {
    flushBytes();
    char32_t unit = static_cast<char32_t>(param < 0 ? param + 65536 : param) & 0xFFFF;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      endSurrogate();
      high_ = unit;
      return;
    }
    // A low half with no high half before it becomes U+FFFD.
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_) appendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
      else appendUtf8(out_, kReplacementCharacter);
      high_ = 0;
      return;
    }
    endSurrogate();
    // Symbol fonts' letters, as writers give them in Unicode (U+F0A7 for Wingdings' "\'a7").
    appendUtf8(out_, unit >= 0xF000 && unit <= 0xF0FF ? bulletLetter(unit) : unit);
  }

  void endSurrogate() {
    if (high_) appendUtf8(out_, kReplacementCharacter);
    high_ = 0;
  }

  // After \uN the next `uc` characters are the fallback for readers without Unicode.
  bool skipFallbackUnit() {
    if (fallback_ <= 0) return false;
    --fallback_;
    return true;
  }
  void endFallback() { fallback_ = 0; }

  // At a backslash. Returns false on a fatal error.
  bool controlWord() {
    // A lone backslash at the very end of the input is ignored.
    ++i_;
    if (i_ >= in_.size()) return true;
    const char c = in_[i_];
    const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!isLetter) return controlSymbol(c);

    const std::size_t nameStart = i_;
    while (i_ < in_.size() && ((in_[i_] >= 'a' && in_[i_] <= 'z') || (in_[i_] >= 'A' && in_[i_] <= 'Z'))) ++i_;
    std::string_view name = in_.substr(nameStart, std::min(i_ - nameStart, kMaxControlWordLength));
    bool hasParam = false;
    bool negative = false;
    std::int64_t param = 0;
    // A minus counts only when a digit follows it; otherwise it stays in the input and is read as
    // text.
    if (i_ < in_.size() && in_[i_] == '-' && i_ + 1 < in_.size() && in_[i_ + 1] >= '0' && in_[i_ + 1] <= '9') {
      negative = true;
      ++i_;
    }
    int digits = 0;
    while (i_ < in_.size() && in_[i_] >= '0' && in_[i_] <= '9') {
      if (digits < kMaxParameterDigits) param = param * 10 + (in_[i_] - '0');
      ++digits;
      ++i_;
    }
    hasParam = digits > 0;
    if (negative) param = -param;
    // One space after a control word is its delimiter, not text.
    if (i_ < in_.size() && in_[i_] == ' ') ++i_;

    // \bin is handled before the fallback check, so its data is skipped even when the word is
    // itself a fallback unit.
    if (name == "bin") return binary(hasParam ? param : 0);
    if (skipFallbackUnit()) return true;
    word(name, hasParam, param);
    return true;
  }

  bool binary(std::int64_t length) {
    // The length is checked against the bytes left, so a negative or oversized \bin fails the
    // whole read instead of running past the end.
    if (length < 0 || static_cast<std::uint64_t>(length) > in_.size() - i_) {
      error_ = "RTF binary data runs past the end";
      return false;
    }
    i_ += static_cast<std::size_t>(length);
    // The binary data counts as one fallback unit.
    if (fallback_ > 0) --fallback_;
    return true;
  }

  bool controlSymbol(char c) {
    ++i_;
    if (c == '\'') {
      // Reads at most two hex digits, stopping at the first character that is not one; a \' with
      // no digit adds nothing.
      int value = 0;
      int got = 0;
      while (got < 2 && i_ < in_.size()) {
        const char h = in_[i_];
        int v = -1;
        if (h >= '0' && h <= '9') v = h - '0';
        else if (h >= 'a' && h <= 'f') v = h - 'a' + 10;
        else if (h >= 'A' && h <= 'F') v = h - 'A' + 10;
        if (v < 0) break;
        value = value * 16 + v;
        ++got;
        ++i_;
      }
      if (skipFallbackUnit() || dropping() || got == 0) return true;
      pushByte(static_cast<char>(value));
      return true;
    }
    if (c == '*') {
      starred_ = true;
      return true;
    }
    if (skipFallbackUnit()) return true;
    if (dropping()) return true;
    switch (c) {
      case '\\': pushByte('\\'); break;
      case '{': pushByte('{'); break;
      case '}': pushByte('}'); break;
      case '~': emit("\u00A0"); break;
      case '_': emit("\u2011"); break;
      case '\r':
      case '\n': emit("\n"); break;
      case '\t': emit("\t"); break;
      default: break;  // \- (optional hyphen), \: and \| show nothing
    }
    return true;
  }

  void word(std::string_view name, bool hasParam, std::int64_t param) {
    // Order matters: a starred destination not handled here is dropped first, font-table words are
    // read even though the table is dropped, and the flag words below take effect in dropped
    // groups too, while only groups neither dropped nor deleted produce text.
    Group& g = group();
    // A starred destination that we do not know is skipped whole.
    if (starred_) {
      starred_ = false;
      g.drop = true;
      return;
    }
    if (name == "fonttbl") {
      g.drop = true;
      g.fontTable = true;
      return;
    }
    if (g.fontTable) {
      // \f starts a font entry; later \fcharset and \cpg in the table fill it in, creating it if
      // needed.
      if (name == "f" && hasParam) fontBeingDefined_ = static_cast<int>(param);
      else if (name == "fcharset" && hasParam) fonts_[fontBeingDefined_].charset = static_cast<int>(param);
      else if (name == "cpg" && hasParam) fonts_[fontBeingDefined_].codePage = static_cast<int>(param);
      return;
    }
    if (std::find(kDroppedDestinations.begin(), kDroppedDestinations.end(), name) != kDroppedDestinations.end()) {
      g.drop = true;
      return;
    }
    if (name == "uc") {
      g.uc = hasParam ? static_cast<int>(std::clamp<std::int64_t>(param, 0, 16)) : 1;
      return;
    }
    if (name == "ansicpg" && hasParam) {
      // Bytes buffered under the old page are decoded before the document's page changes.
      flushBytes();
      documentCodePage_ = static_cast<int>(param);
      return;
    }
    if (name == "mac") documentCodePage_ = 10000;
    else if (name == "pc") documentCodePage_ = 437;
    else if (name == "pca") documentCodePage_ = 850;
    else if (name == "f" && hasParam) g.font = static_cast<int>(param);
    else if (name == "plain") g.font = -1, g.deleted = false;
    else if (name == "deleted") g.deleted = !hasParam || param != 0;
    else if (name == "listtext" || name == "pntext") g.listText = true;
    if (g.drop || g.deleted) return;

    if (name == "u" && hasParam) {
      emitUnit(param);
      fallback_ = g.uc;
    } else if (name == "par" || name == "sect" || name == "row" || name == "nestrow" || name == "page") {
      emit("\n");
    } else if (name == "line") {
      emit("\u2028");
    } else if (name == "tab" || name == "cell" || name == "nestcell") {
      emit("\t");
    } else if (name == "emdash") {
      emit("\u2014");
    } else if (name == "endash") {
      emit("\u2013");
    } else if (name == "emspace") {
      emit("\u2003");
    } else if (name == "enspace") {
      emit("\u2002");
    } else if (name == "qmspace") {
      emit("\u2005");
    } else if (name == "bullet") {
      emit("\u2022");
    } else if (name == "lquote") {
      emit("\u2018");
    } else if (name == "rquote") {
      emit("\u2019");
    } else if (name == "ldblquote") {
      emit("\u201C");
    } else if (name == "rdblquote") {
      emit("\u201D");
    } else if (name == "zwj") {
      emit("\u200D");
    } else if (name == "zwnj") {
      emit("\u200C");
    } else if (name == "ltrmark") {
      emit("\u200E");
    } else if (name == "rtlmark") {
      emit("\u200F");
    }
  }

  // Borrowed view; the caller's bytes must outlive the Reader.
  std::string_view in_;
  // A reference; the limits must outlive the Reader.
  const RtfLimits& limits_;
  std::size_t i_ = 0;
  std::vector<Group> groups_;
  bool starred_ = false;
  Group outside_;  // words outside every group change nothing
  int fallback_ = 0;
  int documentCodePage_ = 1252;
  // The \f number of the font-table entry being read; -1 before the first one.
  int fontBeingDefined_ = -1;
  std::map<int, Font> fonts_;
  std::map<int, std::unique_ptr<CodePageDecoder>> decoders_;
  // Bytes waiting to be decoded, all in bytesCodePage_.
  std::string bytes_;
  int bytesCodePage_ = 1252;
  char32_t high_ = 0;
  std::string out_;
  std::string error_;
};

}  // namespace

// Checks only the first five bytes; run() skips leading white space before calling it.
bool looksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

// Each call builds a fresh Reader, so no state is shared between reads.
ImportResult readRtf(std::string_view rtf, const RtfLimits& limits) { return Reader(rtf, limits).run(); }

}  // namespace cw
