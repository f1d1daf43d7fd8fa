/*
 * Converts an HTML page, including a Word-exported one, to plain text by driving libxml2's HTML
 * push parser with SAX callbacks into Reader. Reader::run picks the input encoding, strips Word's
 * conditional marks and feeds the page in chunks. start, end and text keep a stack of Frames for
 * open elements, plus counters for hidden, preformatted and Word-marker subtrees. Output is lazy:
 * breakLine and whitespace only set pendingBreak_ or pendingSpace_, and emit writes them before
 * the next text, so empty blocks and runs of spaces leave no trace. Lists take their markers from
 * the innermost open list's frame; table cells and rows end with a tab and a newline.
 */
#include "app/settings/import/HtmlReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/import/ListMarkers.h"
#include "app/settings/import/TextDecoding.h"
#include "platform/foundation/Unicode.h"

namespace cw {
namespace {
namespace html {

// The page goes to the parser in 64 KiB pieces, so feeding stops between pieces once the page is
// found too deep.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
// Elements open at once that keep their meaning; deeper ones read as inline text, and past
// kRefusedDepth the page is refused (the parser's own stack grows with every open tag).
constexpr std::size_t kMaxDepth = 1024;
constexpr std::size_t kRefusedDepth = 10000;

// Lower-cases ASCII only; bytes from 0x80 up are left as they are, so UTF-8 names pass through
// unchanged.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lowered(s.substr(0, prefix.size())) == prefix;
}

// Hidden elements drop their whole content. Blocks and lists break lines. Cells and rows end in a
// tab and a newline. pre keeps its line breaks.
enum class Kind { inlineElement, hidden, block, listItem, orderedList, unorderedList, cell, row, lineBreak, pre };

// Expects a lower-cased name, which start provides; anything not listed, custom elements included,
// is inline.
Kind classify(std::string_view name) {
  static const std::string_view kHidden[] = {"head",   "script", "style", "title", "template", "noscript",
                                             "svg",    "math",   "object", "iframe", "xml",    "select"};
  static const std::string_view kBlocks[] = {
      "p",       "div",    "h1",     "h2",   "h3",     "h4",         "h5",      "h6",    "dl",    "dt",
      "dd",      "blockquote", "address", "table", "tbody", "thead",   "tfoot",   "caption", "section", "article",
      "aside",   "header", "footer", "nav",  "main",   "figure",     "figcaption", "form", "fieldset", "hr",
      "center",  "body",   "html",   "details", "summary", "legend"};
  if (name == "br") return Kind::lineBreak;
  if (name == "li") return Kind::listItem;
  if (name == "ol") return Kind::orderedList;
  if (name == "ul" || name == "menu" || name == "dir") return Kind::unorderedList;
  if (name == "td" || name == "th") return Kind::cell;
  if (name == "tr") return Kind::row;
  if (name == "pre" || name == "listing" || name == "plaintext") return Kind::pre;
  for (std::string_view h : kHidden)
    if (name == h) return Kind::hidden;
  for (std::string_view b : kBlocks)
    if (name == b) return Kind::block;
  return Kind::inlineElement;
}

// attrs is libxml2's null-terminated list of name and value pairs. Names are compared lower-cased,
// and an attribute without a value gives "" rather than null.
const char* attribute(const xmlChar** attrs, std::string_view name) {
  if (!attrs) return nullptr;
  for (const xmlChar** a = attrs; a[0]; a += 2)
    if (lowered(reinterpret_cast<const char*>(a[0])) == name) return a[1] ? reinterpret_cast<const char*>(a[1]) : "";
  return nullptr;
}

// The charset a page declares in its first 4 KiB ("charset=..."), lower-cased; empty when none.
std::string declaredCharset(std::string_view bytes) {
  // Finds the first "charset=" anywhere in the head, not only inside a meta tag. Quotes and spaces
  // after '=' are skipped, and the name runs over letters, digits, '-' and '_'; e.g.
  // content="text/html; charset=Windows-1252" gives "windows-1252".
  const std::string head = lowered(bytes.substr(0, 4096));
  const std::size_t at = head.find("charset=");
  if (at == std::string::npos) return {};
  std::size_t i = at + 8;
  while (i < head.size() && (head[i] == '"' || head[i] == '\'' || head[i] == ' ')) ++i;
  std::size_t end = i;
  while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '-' || head[end] == '_'))
    ++end;
  return head.substr(i, end - i);
}

// A style declaring a symbol font: its letters are private-use letters, not Latin ones.
bool declaresSymbolFont(std::string_view style) {
  const std::string s = lowered(style);
  // Every font-family in the style is checked, but only the first family after each colon, so
  // "font-family: 'Symbol'" matches and "font-family:Arial, Symbol" does not.
  for (std::size_t at = s.find("font-family:"); at != std::string::npos; at = s.find("font-family:", at + 1)) {
    std::size_t i = at + 12;
    while (i < s.size() && (s[i] == ' ' || s[i] == '"' || s[i] == '\'')) ++i;
    const std::string_view family = std::string_view(s).substr(i);
    if (family.starts_with("symbol") || family.starts_with("wingdings")) return true;
  }
  return false;
}

// Spaces are removed first, so "mso-list: Ignore" also matches.
bool isMarkerSpan(std::string_view style) {
  std::string s = lowered(style);
  std::erase(s, ' ');
  return s.find("mso-list:ignore") != std::string::npos;
}

// One open element; symbolFont is inherited from the parent, so text in any descendant of a
// Symbol-font span counts as Symbol too.
struct Frame {
  Kind kind = Kind::inlineElement;
  bool symbolFont = false;
  bool marker = false;  // Word's list marker for readers without lists
  // Lists: the format of their counter and the next value.
  std::string format = "decimal";
  int next = 1;
};

// libxml2's generic handler takes printf-style arguments; this one drops the message.
void ignoreGenericError(void*, const char*, ...) {}

// libxml2 reports what it cannot convert on stderr, on this thread; a page's faults are not
// the application's: they are quiet while it reads.
class QuietErrors {
 public:
  // The current handlers and their contexts are saved and put back by the destructor, so whatever
  // the application had set returns after the read; copying is deleted so they are restored
  // exactly once.
  QuietErrors()
      : generic_(xmlGenericError), genericContext_(xmlGenericErrorContext), structured_(xmlStructuredError),
        structuredContext_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
  }
  ~QuietErrors() {
    xmlSetGenericErrorFunc(genericContext_, generic_);
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* genericContext_;
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
};

class Reader {
 public:
  ImportResult run(std::string_view bytes) {
    const QuietErrors quiet;
    // Zeroed first, so every callback not set here is null and libxml2 skips it.
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = [](void* self, const xmlChar* name, const xmlChar** attrs) {
      static_cast<Reader*>(self)->start(reinterpret_cast<const char*>(name), attrs);
    };
    sax.endElement = [](void* self, const xmlChar*) { static_cast<Reader*>(self)->end(); };
    sax.characters = [](void* self, const xmlChar* text, int length) {
      static_cast<Reader*>(self)->text(
          std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    };
    // The parser reports some spaces between elements as ignorable; a browser shows them.
    sax.ignorableWhitespace = sax.characters;
    // Without a declared encoding a page that is not UTF-8 is read as Windows-1252, as browsers do.
    const bool bom = bytes.starts_with("\xEF\xBB\xBF");
    if (bom) bytes.remove_prefix(3);
    // Without a BOM the bytes must be valid UTF-8 as a whole to be read as UTF-8; a page with one
    // bad byte falls to the charset rules below.
    const bool utf8 = bom || isValidUtf8(bytes);
    // Taken from the bytes after the BOM; it matters only when the page is not UTF-8.
    const std::string charset = declaredCharset(bytes);
    const std::string cleaned = withoutConditionalMarks(bytes);
    using Context = std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)>;
    // Read as Latin 1, which never fails, and its C1 range mapped as Windows-1252 maps it (the
    // converter would stop at its unassigned bytes, and the rest of the page with it).
    windows1252_ = !utf8 && (charset.empty() || charset == "windows-1252" || charset == "cp1252" ||
                             charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii");
    // UTF-8 and Windows-1252 pages get a fixed encoding plus HTML_PARSE_IGNORE_ENC, so a meta
    // charset cannot override it. Any other page is given no encoding and left to libxml2's own
    // detection.
    Context ctxt(htmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr,
                                          utf8           ? XML_CHAR_ENCODING_UTF8
                                          : windows1252_ ? XML_CHAR_ENCODING_8859_1
                                                         : XML_CHAR_ENCODING_NONE),
                 [](htmlParserCtxtPtr c) {
                   // Frees any document left in the context before the context itself.
                   if (c->myDoc) xmlFreeDoc(c->myDoc);
                   htmlFreeParserCtxt(c);
                 });
    if (!ctxt) return ImportResult::failure("cannot read the web page");
    htmlCtxtUseOptions(ctxt.get(), HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NODEFDTD |
                                       (utf8 || windows1252_ ? HTML_PARSE_IGNORE_ENC : 0));
    // Kept for start(), which stops the parser through it.
    ctxt_ = ctxt.get();
    for (std::size_t at = 0; at < cleaned.size() && !tooDeep_; at += kChunkBytes) {
      const std::size_t n = std::min(kChunkBytes, cleaned.size() - at);
      htmlParseChunk(ctxt.get(), cleaned.data() + at, static_cast<int>(n), 0);
    }
    // The terminating call flushes elements still open; it is skipped once parsing was stopped.
    if (!tooDeep_) htmlParseChunk(ctxt.get(), nullptr, 0, 1);
    if (tooDeep_) return ImportResult::failure("the web page's elements are nested too deeply");
    // Ends the last line, e.g. "<p>a</p>" gives "a\n", while a page without text gives "".
    if (lineHasText_ || pendingBreak_) out_ += '\n';
    return ImportResult::success(std::move(out_));
  }

 private:
  // Word's "downlevel-revealed" conditional marks (<![if !supportLists]>, <![endif]>) are no
  // markup to this parser, and browsers ignore them: they go before parsing.
  static std::string withoutConditionalMarks(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    // For example, "<![if !supportLists]>1.<![endif]>" gives "1.". Comments, conditional ones
    // included, and CDATA sections are copied untouched, as is any other "<!" such as a doctype.
    while (i < in.size()) {
      const std::size_t at = in.find("<!", i);
      if (at == std::string_view::npos) break;
      std::size_t next = at + 2;
      if (in.substr(at, 4) == "<!--") {
        // A comment is the parser's, conditional or not.
        const std::size_t close = in.find("-->", at + 4);
        // An unclosed comment is copied through to the end of the page.
        next = close == std::string_view::npos ? in.size() : close + 3;
        out.append(in.substr(i, next - i));
      } else if (in.substr(at, 3) == "<![" && in.substr(at, 9) != "<![CDATA[") {
        const std::size_t close = in.find("]>", at + 3);
        // An unclosed mark stops the scan; the append after the loop copies it and the rest
        // unchanged.
        if (close == std::string_view::npos) break;
        out.append(in.substr(i, at - i));
        next = close + 2;
      } else {
        // Only the "<!" is copied here; scanning resumes right after it.
        out.append(in.substr(i, next - i));
      }
      i = next;
    }
    if (i < in.size()) out.append(in.substr(i));
    return out;
  }

  [[nodiscard]] bool hidden() const { return hiddenDepth_ > 0; }
  [[nodiscard]] bool inPre() const { return preDepth_ > 0; }
  [[nodiscard]] bool inMarker() const { return markerDepth_ > 0; }

  // pendingBreak_ is set only if the line has text, so "</p><p>" or an empty div adds at most one
  // "\n", which the next emit writes.
  void breakLine() {
    if (afterMarker_) return;  // a list item's paragraph begins on its marker's line
    if (lineHasText_) pendingBreak_ = true;
    lineHasText_ = false;
    pendingSpace_ = false;
  }

  // Writes a held-back break first, then one space if whitespace came between two words on the
  // same line; no space follows a <br> or a list marker.
  void emit(std::string_view s) {
    if (s.empty()) return;
    if (pendingBreak_) out_ += '\n';
    pendingBreak_ = false;
    if (pendingSpace_ && lineHasText_ && !afterLineBreak_ && !afterMarker_) out_ += ' ';
    pendingSpace_ = false;
    afterLineBreak_ = false;
    out_.append(s);
    lineHasText_ = true;
    afterMarker_ = false;
  }

  void start(std::string_view name, const xmlChar** attrs) {
    // Elements past kMaxDepth get no frame and are only counted, and end() takes them off the
    // count first. The page is refused at the 10001st nested element, when beyondDepth_ reaches
    // 8977.
    if (stack_.size() >= kMaxDepth) {
      if (++beyondDepth_ + kMaxDepth > kRefusedDepth && !tooDeep_) {
        tooDeep_ = true;
        xmlStopParser(ctxt_);
      }
      return;
    }
    Frame f;
    f.kind = classify(lowered(name));
    // Marker spans are recognized by style alone, so any element whose style holds mso-list:Ignore
    // collects its text as a Word marker.
    const char* style = attribute(attrs, "style");
    f.symbolFont = (style && declaresSymbolFont(style)) || (!stack_.empty() && stack_.back().symbolFont);
    f.marker = style && isMarkerSpan(style);
    if (f.kind == Kind::orderedList) {
      const char* type = attribute(attrs, "type");
      const std::string_view t = type ? type : "1";
      f.format = t == "a" ? "lowerLetter" : t == "A" ? "upperLetter" : t == "i" ? "lowerRoman" : t == "I" ? "upperRoman" : "decimal";
      // A start that atoi cannot read gives 0; the clamp keeps the value from 0 to INT_MAX - 1.
      if (const char* s = attribute(attrs, "start")) f.next = std::clamp(std::atoi(s), 0, INT_MAX - 1);
    }
    // The frame is pushed even for hidden and marker elements, so end() pops each start in step.
    stack_.push_back(f);
    if (f.kind == Kind::hidden) ++hiddenDepth_;
    // Inside a hidden element only the frame is kept; nothing there affects the output.
    if (hidden()) return;
    if (f.marker) {
      ++markerDepth_;
      return;
    }
    switch (f.kind) {
      case Kind::block:
      case Kind::orderedList:
      case Kind::unorderedList:
      case Kind::row: breakLine(); break;
      case Kind::cell:
        // A cell's first paragraph begins right after the previous cell's tab.
        if (pendingBreak_) out_ += '\n';
        // Clearing lineHasText_ keeps a block that opens inside the cell from adding a break
        // before the cell's first text.
        pendingBreak_ = false;
        pendingSpace_ = false;
        lineHasText_ = false;
        break;
      case Kind::pre:
        breakLine();
        ++preDepth_;
        break;
      case Kind::lineBreak:
        pendingSpace_ = false;
        // A <br> is written even on an empty line, so consecutive ones give consecutive U+2028s.
        // It also marks the line as having text, so a following block does break.
        emit("\u2028");
        afterLineBreak_ = true;
        break;
      case Kind::listItem: {
        // afterMarker_ is cleared first so breakLine acts when an li directly follows a marker. It
        // is set afterwards so a block inside the li stays on the marker's line.
        afterMarker_ = false;
        breakLine();
        emit(listMarker());
        afterMarker_ = true;
        break;
      }
      default: break;
    }
  }

  // The marker of a list item: the innermost open list's.
  std::string listMarker() {
    // The counter lives in the list's frame, so it restarts with each new list and nested lists
    // count apart. For example, <ol start="3"> passes 3 to listCounterText for its first item and
    // 4 for the next.
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (it->kind == Kind::unorderedList) return "\u2022\t";
      if (it->kind == Kind::orderedList) {
        const int n = it->next;
        if (it->next < INT_MAX) ++it->next;
        return listCounterText(it->format, n) + ".\t";
      }
    }
    // An li outside any list gets a bullet.
    return "\u2022\t";
  }

  void end() {
    // Ends beyond kMaxDepth match starts that got no frame; they are counted off before the stack
    // is touched.
    if (beyondDepth_ > 0) {
      --beyondDepth_;
      return;
    }
    if (stack_.empty()) return;
    // Copied, because pop_back destroys the frame.
    const Frame f = stack_.back();
    stack_.pop_back();
    if (f.kind == Kind::hidden) {
      --hiddenDepth_;
      return;
    }
    if (hidden()) return;
    if (f.marker) {
      // Only the end of the outermost marker element writes the collected marker.
      if (--markerDepth_ == 0) emitWordMarker();
      return;
    }
    switch (f.kind) {
      case Kind::block:
      case Kind::listItem:
      case Kind::orderedList:
      case Kind::unorderedList: breakLine(); break;
      case Kind::pre:
        --preDepth_;
        breakLine();
        break;
      case Kind::cell:
        // A held-back paragraph end is dropped, so the cell's last paragraph ends with the tab.
        pendingBreak_ = false;
        pendingSpace_ = false;
        out_ += '\t';
        lineHasText_ = false;
        break;
      case Kind::row:
        // Each cell of the row already ended with a tab; the row adds the "\n".
        pendingBreak_ = false;
        pendingSpace_ = false;
        out_ += '\n';
        lineHasText_ = false;
        break;
      default: break;
    }
  }

  // Word's list marker ("1.", or "·" in Symbol) followed by the spaces that stood for its tab.
  void emitWordMarker() {
    // Decoded to code points so trailing spaces, no-break spaces, tabs and line ends can be cut
    // letter by letter. The letters kept still line up with markerSymbolFont_, which holds one
    // flag per letter.
    std::u32string letters = utf32(marker_);
    marker_.clear();
    while (!letters.empty() && (letters.back() == U' ' || letters.back() == 0xA0 || letters.back() == U'\t' ||
                                letters.back() == U'\n' || letters.back() == U'\r'))
      letters.pop_back();
    std::string text;
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const char32_t c = letters[k];
      // A Symbol-font letter from 0x20 to 0xFF becomes 0xF000 plus its value before bulletLetter,
      // e.g. 0xB7 becomes 0xF0B7; other letters pass unchanged.
      appendUtf8(text, markerSymbolFont_[k] && c >= 0x20 && c < 0x100 ? bulletLetter(0xF000 | c) : c);
    }
    markerSymbolFont_.clear();
    if (text.empty()) return;
    // The marker starts its own line and is followed by a tab, like a list item's marker.
    breakLine();
    emit(text + "\t");
  }

  // A plain decoder for the parser's UTF-8 output: the lead byte gives the length and continuation
  // bytes are not checked. A sequence cut short by the end uses only the bytes present.
  static std::u32string utf32(std::string_view utf8) {
    std::u32string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
      const auto b = static_cast<unsigned char>(utf8[i]);
      const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
      for (int k = 1; k < n && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
      out.push_back(c);
      i += static_cast<std::size_t>(n);
    }
    return out;
  }

  void text(std::string_view s) {
    // Text outside every element, or inside a hidden one, is skipped.
    if (hidden() || stack_.empty()) return;
    std::string mapped;
    // When read as Latin 1, page bytes 0x80 to 0x9F arrive as 0xC2 followed by that byte. Each
    // such pair is replaced by cp1252ToUnicode of the byte; e.g. byte 0x93 arrives as "\xC2\x93"
    // and becomes cp1252ToUnicode(0x93).
    if (windows1252_ && s.find('\xC2') != std::string_view::npos) {
      for (std::size_t i = 0; i < s.size(); ++i) {
        const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (s[i] == '\xC2' && next >= 0x80 && next <= 0x9F) {
          appendUtf8(mapped, cp1252ToUnicode(next));
          ++i;
        } else {
          mapped.push_back(s[i]);
        }
      }
      s = mapped;
    }
    if (inMarker()) {
      // Which letters were in a symbol font, kept one flag per letter.
      const bool symbol = stack_.back().symbolFont;
      // One flag per UTF-8 lead byte, that is, per letter, for emitWordMarker.
      for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) markerSymbolFont_.push_back(symbol);
      marker_.append(s);
      return;
    }
    if (inPre()) {
      // Preformatted text keeps its spaces, and CR, LF and CRLF each end a line, e.g. "a\r\nb"
      // gives "a\nb".
      std::size_t i = 0;
      while (i < s.size()) {
        const std::size_t nl = s.find_first_of("\r\n", i);
        emit(s.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i));
        if (nl == std::string_view::npos) break;
        if (s[nl] == '\r' && nl + 1 < s.size() && s[nl + 1] == '\n') i = nl + 2;
        else i = nl + 1;
        // Written directly so empty lines in the pre stay; clearing lineHasText_ keeps the next
        // breakLine from adding another.
        if (pendingBreak_) out_ += '\n';
        out_ += '\n';
        pendingBreak_ = false;
        lineHasText_ = false;
      }
      return;
    }
    // Whitespace runs collapse: any run sets pendingSpace_, and emit writes one space between
    // words. For example, " a  b " gives "a b" and leaves a space pending for the next text.
    std::size_t i = 0;
    while (i < s.size()) {
      const std::size_t word = s.find_first_not_of(" \t\r\n\f", i);
      if (word != i) pendingSpace_ = true;
      if (word == std::string_view::npos) break;
      const std::size_t stop = s.find_first_of(" \t\r\n\f", word);
      emit(s.substr(word, stop == std::string_view::npos ? std::string_view::npos : stop - word));
      if (stop == std::string_view::npos) break;
      i = stop;
    }
  }

  std::vector<Frame> stack_;
  // Open elements beyond kMaxDepth, which have no frame.
  std::size_t beyondDepth_ = 0;
  bool tooDeep_ = false;
  htmlParserCtxtPtr ctxt_ = nullptr;
  // A count rather than a flag, because hidden elements can nest.
  int hiddenDepth_ = 0;
  int preDepth_ = 0;
  int markerDepth_ = 0;
  // The text of the open Word marker, collected until its outermost element ends.
  std::string marker_;
  std::vector<bool> markerSymbolFont_;
  // The current line has text, so a break is due before any more text.
  bool lineHasText_ = false;
  bool pendingBreak_ = false;
  bool pendingSpace_ = false;
  // Set by a <br> and cleared by the next emit.
  bool afterLineBreak_ = false;
  bool afterMarker_ = false;     // a list marker is the line's only text so far
  bool windows1252_ = false;     // read as Latin 1, its C1 letters still to map  // spaces that follow a <br> begin its line: none is shown
  std::string out_;
};

// Skips whitespace and whole comments; returns empty when nothing else remains or a comment is
// unclosed.
std::string_view skipSpaceAndComments(std::string_view s) {
  for (;;) {
    const std::size_t at = s.find_first_not_of(" \t\r\n\f");
    if (at == std::string_view::npos) return {};
    s.remove_prefix(at);
    if (!s.starts_with("<!--")) return s;
    const std::size_t close = s.find("-->", 4);
    if (close == std::string_view::npos) return {};
    s.remove_prefix(close + 3);
  }
}

}  // namespace html
}  // namespace

// Only the first 64 KiB after any BOM are examined.
bool looksLikeHtml(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string_view s = html::skipSpaceAndComments(bytes.substr(0, 64 << 10));
  // An XML declaration may precede the markup, as in XHTML.
  if (s.starts_with("<?xml")) {
    const std::size_t close = s.find("?>");
    if (close == std::string_view::npos) return false;
    s = html::skipSpaceAndComments(s.substr(close + 2));
  }
  if (html::startsWithNoCase(s, "<!doctype html")) return true;
  // Exporters also write fragments: a page that begins with its head or body, or a block.
  for (std::string_view tag : {"html", "head", "body", "meta", "title", "style", "div", "table", "p", "h1", "h2", "h3"}) {
    // The tag must be followed by whitespace, '>' or '/', so "<p>" matches and "<pre>" does not.
    if (s.size() <= tag.size() + 1 || s[0] != '<' || !html::startsWithNoCase(s.substr(1), tag)) continue;
    const char after = s[tag.size() + 1];
    if (after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '>' || after == '/') return true;
  }
  return false;
}

// A fresh Reader per call, so each read has its own state.
ImportResult readHtml(std::string_view bytes) { return html::Reader().run(bytes); }

}  // namespace cw
