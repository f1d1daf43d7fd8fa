/*
 * Extracts the plain text of a .docx package by streaming its XML parts through SAX-style
 * handlers. readDocx finds the main part from the package relationships. It then follows the main
 * part's own relationships to parse the optional numbering and styles parts into a Numbering and a
 * style map. DocumentHandler holds both by reference while it reads the main part, so they must
 * outlive it. DocumentHandler turns element callbacks into output through a drop depth that
 * silences whole subtrees, pPr and run depths, a stack of open fields, and a paragraph end held
 * back until the next output so a cell's or row's end can replace it. List markers are built from
 * per-numId counters when a paragraph's properties close.
 */
#include "app/settings/import/DocxReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/import/ListMarkers.h"
#include "app/settings/import/TextDecoding.h"
#include "app/settings/import/XmlStream.h"
#include "app/settings/import/ZipArchive.h"

namespace cw {
namespace {

// Word's list levels, ilvl 0 to 8; NumberingHandler ignores a level outside this range and
// listMarker clamps one into it.
constexpr int kListLevels = 9;
// Relationship parts are small; readDocx reads them under the smaller of this 4 MiB and
// maxPartBytes.
constexpr std::size_t kMaxRelationshipsBytes = std::size_t{4} << 20;

// The whole attribute must be a base-10 int: a null attribute, "", "12a" or a value out of int
// range give nullopt, while "-3" gives -3.
std::optional<int> toInt(const char* text) {
  if (!text) return std::nullopt;
  std::string_view s(text);
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A part name from a relationship's target, relative to the folder of the source part.
std::string resolvePart(std::string_view sourceFolder, std::string_view target) {
  // A target starting with '/' is taken from the package root. Segments are then normalized: "."
  // and empty segments are skipped, and ".." removes the previous one but is ignored at the root.
  // For example, folder "word/" and target "../media/a.xml" give "media/a.xml".
  std::string joined = !target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                           : std::string(sourceFolder) + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The `<=` lets the text after the last slash form a final segment; a trailing slash yields an
  // empty segment, which is skipped.
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    std::string seg = joined.substr(start, slash - start);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

// The folder with its trailing slash, e.g. "word/document.xml" gives "word/"; a name without a
// slash gives "", the package root.
std::string folderOf(const std::string& part) {
  const auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Bytes pass unchanged except three-byte sequences led by 0xEF (U+F000 to U+FFFF), which are
// decoded and replaced by bulletLetter's result; other multibyte sequences are copied byte by
// byte.
std::string mapBulletText(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // i + 2 < size ensures both continuation bytes exist; a 0xEF too near the end is copied as a
    // plain byte.
    if (b == 0xEF && i + 2 < utf8.size()) {
      const char32_t c = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
                         (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
      appendUtf8(out, bulletLetter(c));
      i += 3;
    } else {
      out.push_back(utf8[i]);
      ++i;
    }
  }
  return out;
}

// Collects the Type and Target of each internal Relationship in document order; relationships
// whose TargetMode is External are skipped.
class RelationshipsHandler final : public XmlHandler {
 public:
  struct Relationship {
    std::string type;
    std::string target;
  };
  std::vector<Relationship> relationships;
  void start(std::string_view local, const char** a) override {
    if (local != "Relationship") return;
    const char* mode = xmlAttribute(a, "TargetMode");
    if (mode && std::string_view(mode) == "External") return;
    const char* type = xmlAttribute(a, "Type");
    const char* target = xmlAttribute(a, "Target");
    if (type && target) relationships.push_back({type, target});
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}

  // Matches on the end of the type URI, so one tail such as "/officeDocument" works whatever
  // precedes it; the first match in document order wins.
  [[nodiscard]] std::optional<std::string> target(std::string_view typeTail) const {
    for (const Relationship& r : relationships)
      if (endsWith(r.type, typeTail)) return r.target;
    return std::nullopt;
  }
};

// `full`, when given, is asked after each chunk whether the handler has had enough.
bool parsePart(const ZipArchive& zip, const std::string& part, std::size_t maxBytes, XmlHandler& handler,
               std::string& error, const std::function<bool()>& full = {}) {
  XmlStream xml(handler);
  std::string xmlError;
  bool xmlFailed = false;
  const bool streamed = zip.streamPart(
      part, maxBytes,
      [&](std::string_view chunk) {
        // Returning false stops the stream, either because the handler reports it is full or
        // because the chunk was not well-formed XML.
        if (xml.feed(chunk, xmlError)) return !(full && full());
        xmlFailed = true;
        return false;
      },
      error);
  // xmlFailed is checked before `streamed` so that, when the callback stopped the stream over bad
  // XML, the XML message prefixed with the part name is the one reported.
  if (xmlFailed) {
    error = part + ": " + xmlError;
    return false;
  }
  if (!streamed) return false;
  // Reached only when the whole part streamed; reports XML still unclosed at the end of the part.
  if (!xml.finish(xmlError)) {
    error = part + ": " + xmlError;
    return false;
  }
  return true;
}

// One level of an abstract list, holding the defaults used when its w:lvl leaves a property out;
// hasText tells an explicit empty lvlText from an absent one.
struct ListLevel {
  std::string format = "decimal";
  std::string text;
  bool hasText = false;
  int start = 1;
  std::string suffix = "tab";
};

// A paragraph's numId reaches its levels through both maps: numToAbstract gives the abstractNumId,
// and abstracts gives that list's nine levels.
struct Numbering {
  std::map<int, std::array<ListLevel, kListLevels>> abstracts;
  std::map<int, int> numToAbstract;
};

// Level properties are taken only inside a w:lvl of a w:abstractNum; a w:lvl inside w:num is not
// read, because abstract_ is unset there.
class NumberingHandler final : public XmlHandler {
 public:
  Numbering numbering;
  void start(std::string_view local, const char** a) override {
    if (local == "abstractNum") {
      abstract_ = toInt(xmlAttribute(a, "abstractNumId"));
      // Creates the entry even when it has no lvl, so numIds pointing at it still resolve, with
      // default levels.
      if (abstract_) numbering.abstracts[*abstract_];
    } else if (local == "num") {
      num_ = toInt(xmlAttribute(a, "numId"));
    } else if (local == "abstractNumId" && num_) {
      if (auto id = toInt(xmlAttribute(a, "val"))) numbering.numToAbstract[*num_] = *id;
    } else if (local == "lvl" && abstract_) {
      auto ilvl = toInt(xmlAttribute(a, "ilvl"));
      // level_ points into the map's array; std::map nodes do not move on insertion, so the
      // pointer stays valid until the lvl ends.
      level_ = ilvl && *ilvl >= 0 && *ilvl < kListLevels ? &numbering.abstracts[*abstract_][*ilvl] : nullptr;
    } else if (level_) {
      const char* val = xmlAttribute(a, "val");
      if (!val) return;
      // Any element with a val at any depth inside the lvl may set a property; a start that is not
      // an integer falls back to 1.
      if (local == "numFmt") level_->format = val;
      else if (local == "lvlText") level_->text = val, level_->hasText = true;
      else if (local == "start") level_->start = toInt(val).value_or(1);
      else if (local == "suff") level_->suffix = val;
    }
  }
  void end(std::string_view local) override {
    if (local == "abstractNum") abstract_.reset();
    else if (local == "num") num_.reset();
    else if (local == "lvl") level_ = nullptr;
  }
  void text(std::string_view) override {}

 private:
  std::optional<int> abstract_;
  std::optional<int> num_;
  ListLevel* level_ = nullptr;
};

// The numbering a paragraph style carries and the style it is based on, for listMarker's walk up
// the chain.
struct StyleNumbering {
  std::optional<int> numId;
  std::optional<int> ilvl;
  std::string basedOn;
};

// Keeps only paragraph styles, keyed by styleId; a repeated styleId updates the same entry, and
// numId and ilvl are taken from any depth inside the style.
class StylesHandler final : public XmlHandler {
 public:
  std::map<std::string, StyleNumbering> styles;
  void start(std::string_view local, const char** a) override {
    if (local == "style") {
      const char* type = xmlAttribute(a, "type");
      const char* id = xmlAttribute(a, "styleId");
      // Any other style type sets style_ to null, so its children are ignored until it ends.
      style_ = type && id && std::string_view(type) == "paragraph" ? &styles[id] : nullptr;
    } else if (style_) {
      if (local == "basedOn") {
        if (const char* v = xmlAttribute(a, "val")) style_->basedOn = v;
      } else if (local == "numId") {
        style_->numId = toInt(xmlAttribute(a, "val"));
      } else if (local == "ilvl") {
        style_->ilvl = toInt(xmlAttribute(a, "val"));
      }
    }
  }
  void end(std::string_view local) override {
    if (local == "style") style_ = nullptr;
  }
  void text(std::string_view) override {}

 private:
  StyleNumbering* style_ = nullptr;
};

// The main part's elements the text depends on. Callbacks come for every element of a large
// document, so a name is classified once, by its length first.
enum class DocxElement { other, drop, p, pPr, numId, ilvl, pStyle, r, t, fldChar, tab, br, cr, noBreakHyphen, sym, tc, tr, body };

// Only local names are compared, so the prefix does not matter. Deletions, moved-away text,
// pictures, objects, drawings, alternate-content fallbacks and note references are dropped; tab
// and ptab both give a tab.
DocxElement classifyElement(std::string_view local) {
  switch (local.size()) {
    case 1:
      if (local[0] == 'p') return DocxElement::p;
      if (local[0] == 'r') return DocxElement::r;
      if (local[0] == 't') return DocxElement::t;
      return DocxElement::other;
    case 2:
      if (local == "br") return DocxElement::br;
      if (local == "cr") return DocxElement::cr;
      if (local == "tc") return DocxElement::tc;
      if (local == "tr") return DocxElement::tr;
      return DocxElement::other;
    case 3:
      if (local == "pPr") return DocxElement::pPr;
      if (local == "tab") return DocxElement::tab;
      if (local == "sym") return DocxElement::sym;
      if (local == "del") return DocxElement::drop;
      return DocxElement::other;
    case 4:
      if (local == "ptab") return DocxElement::tab;
      if (local == "ilvl") return DocxElement::ilvl;
      if (local == "body") return DocxElement::body;
      if (local == "pict") return DocxElement::drop;
      return DocxElement::other;
    case 5: return local == "numId" ? DocxElement::numId : DocxElement::other;
    case 6:
      if (local == "pStyle") return DocxElement::pStyle;
      if (local == "object") return DocxElement::drop;
      return DocxElement::other;
    case 7:
      if (local == "fldChar") return DocxElement::fldChar;
      if (local == "drawing") return DocxElement::drop;
      return DocxElement::other;
    case 8: return local == "moveFrom" || local == "Fallback" ? DocxElement::drop : DocxElement::other;
    case 13: return local == "noBreakHyphen" ? DocxElement::noBreakHyphen : DocxElement::other;
    case 16: return local == "endnoteReference" ? DocxElement::drop : DocxElement::other;
    case 17: return local == "footnoteReference" ? DocxElement::drop : DocxElement::other;
    default: return DocxElement::other;
  }
}

// Appends the main part's text to `out` as callbacks arrive; numbering and styles are held by
// reference and must outlive the handler.
class DocumentHandler final : public XmlHandler {
 public:
  DocumentHandler(const Numbering& numbering, const std::map<std::string, StyleNumbering>& styles)
      : numbering_(numbering), styles_(styles) {}

  std::string out;

  void start(std::string_view local, const char** a) override {
    const DocxElement element = classifyElement(local);
    // drop_ counts open dropped elements, nested ones included, and every other element inside one
    // is ignored; end() lowers the count only for dropped elements.
    if (element == DocxElement::drop) {
      ++drop_;
      return;
    }
    if (drop_ > 0) return;
    // A new paragraph first writes the previous paragraph's held-back "\n", then clears its list
    // properties.
    if (element == DocxElement::p) {
      flushParagraphEnd();
      numId_.reset();
      ilvl_.reset();
      pStyle_.clear();
    } else if (element == DocxElement::pPr) {
      // While inside paragraph properties, only numId, ilvl and pStyle are recorded; the else-if
      // chain also keeps the tab stops inside pPr from being written as tabs.
      ++pPrDepth_;
    } else if (pPrDepth_ > 0) {
      if (element == DocxElement::numId) numId_ = toInt(xmlAttribute(a, "val"));
      else if (element == DocxElement::ilvl) ilvl_ = toInt(xmlAttribute(a, "val"));
      else if (element == DocxElement::pStyle && xmlAttribute(a, "val")) pStyle_ = xmlAttribute(a, "val");
    } else if (element == DocxElement::r) {
      ++runDepth_;
    } else if (element == DocxElement::t) {
      inText_ = true;
    } else if (element == DocxElement::fldChar) {
      // Fields nest: fields_ holds one flag per open field, and fieldCodes_ counts those still in
      // their code. For example, begin gives [false] and 1, separate gives [true] and 0, and end
      // gives []; a separate or end with no open field is ignored.
      const char* type = xmlAttribute(a, "fldCharType");
      const std::string_view t = type ? type : "";
      if (t == "begin") {
        fields_.push_back(false);
        ++fieldCodes_;
      } else if (t == "separate" && !fields_.empty()) {
        if (!fields_.back()) --fieldCodes_;
        fields_.back() = true;
      } else if (t == "end" && !fields_.empty()) {
        if (!fields_.back()) --fieldCodes_;
        fields_.pop_back();
      }
    } else if (element != DocxElement::other && !inFieldCode() && runDepth_ > 0) {
      if (element == DocxElement::tab) {
        emit("\t");
      } else if (element == DocxElement::br) {
        // A br without a type, or of any type other than page or column, is a line break.
        const char* type = xmlAttribute(a, "type");
        const std::string_view t = type ? type : "";
        emit(t == "page" || t == "column" ? "\n" : "\u2028");
      } else if (element == DocxElement::cr) {
        emit("\u2028");
      } else if (element == DocxElement::noBreakHyphen) {
        emit("\u2011");
      } else if (element == DocxElement::sym) {
        if (const char* ch = xmlAttribute(a, "char")) {
          unsigned value = 0;
          std::string_view s(ch);
          std::from_chars(s.data(), s.data() + s.size(), value, 16);
          std::string letter;
          // w:char is hex, and a value below 0x100 is moved to start from 0xF000, so "B7" and
          // "F0B7" both give bulletLetter(0xF0B7). A char that does not parse leaves 0, giving
          // 0xF000.
          appendUtf8(letter, bulletLetter(value < 0x100 ? value + 0xF000 : value));
          emit(letter);
        }
      }
    }
  }

  void end(std::string_view local) override {
    const DocxElement element = classifyElement(local);
    // Inside a dropped subtree only ends of dropped elements count, so drop_ returns to zero when
    // the outermost dropped element ends.
    if (drop_ > 0) {
      if (element == DocxElement::drop) --drop_;
      return;
    }
    switch (element) {
      // The paragraph's "\n" is held back: the next output writes it, a cell or row end replaces
      // it, and body end or finish flushes it.
      case DocxElement::p: pendingParagraphEnd_ = true; break;
      case DocxElement::pPr:
        // The marker is built when the outermost pPr closes, after all its numbering properties
        // are read; pPr precedes the runs, so the marker precedes the text.
        if (pPrDepth_ > 0 && --pPrDepth_ == 0) listMarker();
        break;
      case DocxElement::r:
        if (runDepth_ > 0) --runDepth_;
        break;
      case DocxElement::t: inText_ = false; break;
      // A cell's last paragraph ends with the tab instead of "\n"; a row then ends with "\n" after
      // its last cell's tab.
      case DocxElement::tc:
        pendingParagraphEnd_ = false;
        out += '\t';
        break;
      case DocxElement::tr:
        pendingParagraphEnd_ = false;
        out += '\n';
        break;
      case DocxElement::body: flushParagraphEnd(); break;
      default: break;
    }
  }

  void text(std::string_view data) override {
    // Only characters inside w:t are text; whitespace between elements and field instruction text
    // are skipped.
    if (inText_ && drop_ == 0 && !inFieldCode()) emit(data);
  }

  // Writes a last held-back paragraph end in case no body end arrived.
  void finish() { flushParagraphEnd(); }

 private:
  [[nodiscard]] bool inFieldCode() const { return fieldCodes_ > 0; }
  void flushParagraphEnd() {
    if (pendingParagraphEnd_) out += '\n';
    pendingParagraphEnd_ = false;
  }
  void emit(std::string_view text) {
    flushParagraphEnd();
    out.append(text);
  }

  // Builds the paragraph's marker and emits it; counters advance only for paragraphs that get this
  // far.
  void listMarker() {
    std::optional<int> numId = numId_;
    std::optional<int> ilvl = ilvl_;
    // The paragraph's style, and the styles it is based on, may carry the numbering.
    std::string style = pStyle_;
    // Direct properties win, and missing ones are taken from the style chain. The walk goes at
    // most 16 styles deep, so a basedOn cycle ends.
    for (int hops = 0; hops < 16 && !style.empty() && (!numId || !ilvl); ++hops) {
      auto it = styles_.find(style);
      if (it == styles_.end()) break;
      if (!numId) numId = it->second.numId;
      if (!ilvl) ilvl = it->second.ilvl;
      style = it->second.basedOn;
    }
    // No numbering, or numId 0, means no marker.
    if (!numId || *numId <= 0) return;
    const int level = std::clamp(ilvl.value_or(0), 0, kListLevels - 1);
    auto num = numbering_.numToAbstract.find(*numId);
    if (num == numbering_.numToAbstract.end()) return;
    auto abstract = numbering_.abstracts.find(num->second);
    if (abstract == numbering_.abstracts.end()) return;
    const auto& levels = abstract->second;
    // Counters are kept per numId, so two numIds on one abstract list count separately. A level
    // restarts at its start when first used or after a shallower level advanced. For example,
    // levels 0, 0, 1, 0, 1 with starts of 1 give 1, 2, 1, 3, 1.
    Counters& counters = counters_[*numId];
    counters.value[level] = counters.used[level] ? counters.value[level] + 1 : levels[level].start;
    counters.used[level] = true;
    for (int deeper = level + 1; deeper < kListLevels; ++deeper) counters.used[deeper] = false;

    const ListLevel& lvl = levels[level];
    std::string marker;
    if (lvl.format == "bullet") {
      // Only the head of a long bullet text can be shown; cut it at a letter's start.
      std::size_t n = std::min(lvl.text.size(), kMaxListMarkerBytes);
      while (n > 0 && n < lvl.text.size() && (static_cast<unsigned char>(lvl.text[n]) & 0xC0) == 0x80) --n;
      appendToMarker(marker, mapBulletText(std::string_view(lvl.text).substr(0, n)));
    } else {
      // Without lvlText the pattern is "%N." with N the level counted from one, e.g. "%3." at ilvl
      // 2. "%k" stands for level k's counter in that level's format, or its start if level k has
      // no count yet. For example, "%1.%2." with counts 3 and 1 gives listCounterText of 3, a dot,
      // listCounterText of 1 and a dot.
      const std::string& pattern = lvl.hasText ? lvl.text : "%" + std::to_string(level + 1) + ".";
      // The length is checked before each piece, so no new piece starts once the marker reaches
      // kMaxListMarkerBytes.
      for (std::size_t i = 0; i < pattern.size() && marker.size() < kMaxListMarkerBytes; ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
          const int k = pattern[i + 1] - '1';
          const std::int64_t value = counters.used[k] ? counters.value[k] : levels[k].start;
          appendToMarker(marker, listCounterText(levels[k].format, value));
          ++i;
        } else {
          appendToMarker(marker, std::string_view(&pattern[i], 1));
        }
      }
    }
    // A "none" level with empty text gives no marker and no suffix.
    if (marker.empty() && lvl.format == "none") return;
    // Suffix "space" gives a space and "nothing" gives none; any other value, including the
    // default, gives a tab.
    if (lvl.suffix == "space") marker += ' ';
    else if (lvl.suffix != "nothing") marker += '\t';
    emit(marker);
  }

  // value[k] is level k's last number; used[k] tells whether level k has had a number since its
  // parent last advanced.
  struct Counters {
    std::array<std::int64_t, kListLevels> value{};
    std::array<bool, kListLevels> used{};
  };

  const Numbering& numbering_;
  const std::map<std::string, StyleNumbering>& styles_;
  std::map<int, Counters> counters_;
  int drop_ = 0;
  // A depth rather than a flag, so nested properties still produce one marker per paragraph.
  int pPrDepth_ = 0;
  // Open runs; tabs and breaks outside a run produce no text.
  int runDepth_ = 0;
  bool inText_ = false;
  bool pendingParagraphEnd_ = false;
  std::vector<bool> fields_;  // per open field: whether its result has begun
  std::size_t fieldCodes_ = 0;  // open fields whose result has not begun
  std::optional<int> numId_;
  std::optional<int> ilvl_;
  std::string pStyle_;
};

}  // namespace

// Shorter input gives a shorter prefix, which never equals the four-byte signature.
bool looksLikeZip(std::string_view bytes) { return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4); }

ImportResult readDocx(std::string_view bytes, const DocxLimits& limits) {
  std::string error;
  auto zip = ZipArchive::open(bytes, error);
  if (!zip) return ImportResult::failure(error);
  const std::size_t relsCap = std::min(limits.maxPartBytes, kMaxRelationshipsBytes);

  RelationshipsHandler packageRels;
  // Every step up to the main part is required; any failure refuses the document.
  if (!parsePart(*zip, "_rels/.rels", relsCap, packageRels, error)) return ImportResult::failure(error);
  auto mainTarget = packageRels.target("/officeDocument");
  if (!mainTarget) return ImportResult::failure("the package names no main document");
  const std::string mainPart = resolvePart("", *mainTarget);
  if (!zip->hasPart(mainPart)) return ImportResult::failure("the package has no part " + mainPart);

  // The main part's own relationships lead to its numbering and styles; both are optional.
  Numbering numbering;
  StylesHandler styles;
  const std::string folder = folderOf(mainPart);
  // For example, the relationships of "word/document.xml" are in "word/_rels/document.xml.rels".
  const std::string mainRels = folder + "_rels/" + mainPart.substr(folder.size()) + ".rels";
  if (zip->hasPart(mainRels)) {
    RelationshipsHandler rels;
    if (!parsePart(*zip, mainRels, relsCap, rels, error)) return ImportResult::failure(error);
    if (auto target = rels.target("/numbering")) {
      NumberingHandler handler;
      const std::string part = resolvePart(folder, *target);
      // A named part that is absent is skipped, but one that is present and fails to parse refuses
      // the document.
      if (zip->hasPart(part)) {
        if (!parsePart(*zip, part, limits.maxPartBytes, handler, error)) return ImportResult::failure(error);
        numbering = std::move(handler.numbering);
      }
    }
    if (auto target = rels.target("/styles")) {
      const std::string part = resolvePart(folder, *target);
      if (zip->hasPart(part) && !parsePart(*zip, part, limits.maxPartBytes, styles, error))
        return ImportResult::failure(error);
    }
  }

  DocumentHandler document(numbering, styles.styles);
  // The text limit is checked after each chunk, so out can pass it by up to one chunk's text
  // before parsing stops.
  const auto full = [&] { return document.out.size() > limits.maxTextBytes; };
  const bool parsed = parsePart(*zip, mainPart, limits.maxPartBytes, document, error, full);
  // Checked before `parsed`, because stopping for size also makes parsePart fail; a too-long text
  // reports the limit rather than an error.
  if (full()) return ImportResult::textTooLong(limits.maxTextBytes);
  if (!parsed) return ImportResult::failure(error);
  document.finish();
  return ImportResult::success(std::move(document.out));
}

}  // namespace cw
