#include "app/settings/import/DocReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "app/settings/import/CompoundFile.h"
#include "app/settings/import/ListMarkers.h"
#include "app/settings/import/TextDecoding.h"
#include "app/settings/import/detail/LittleEndian.h"

namespace cw {
namespace {

using detail::u16;
using detail::u32;

constexpr std::uint16_t kWordIdent = 0xA5EC;
constexpr std::uint16_t kWord97 = 0x00C0;  // earliest file format version read
constexpr std::uint16_t kFlagWhichTable = 0x0200;
constexpr std::uint16_t kFlagEncrypted = 0x0100;
constexpr std::uint16_t kFlagObfuscated = 0x8000;
constexpr std::size_t kClxIndex = 33;        // fcClx in the FIB's offset table
constexpr std::size_t kBtePapxIndex = 13;    // fcPlcfBtePapx
constexpr std::size_t kPlfLstIndex = 73;     // fcPlfLst: the list definitions
constexpr std::size_t kPlfLfoIndex = 74;     // fcPlfLfo: the list instances paragraphs name
constexpr std::size_t kFkpBytes = 512;
constexpr std::uint16_t kSprmPFTtp = 0x2417;
constexpr std::uint16_t kSprmPFInnerTtp = 0x244C;
constexpr std::uint16_t kSprmTDefTable = 0xD608;
constexpr std::uint16_t kSprmPChgTabs = 0xC615;
constexpr std::uint16_t kSprmPIlfo = 0x460B;
constexpr std::uint16_t kSprmPIlvl = 0x260A;
constexpr int kDocListLevels = 9;
constexpr std::size_t kLstfBytes = 28;
constexpr std::size_t kLvlfBytes = 28;
constexpr std::size_t kLfoBytes = 16;
constexpr std::uint8_t kNfcBullet = 23;
constexpr std::uint8_t kNfcNone = 255;

struct Piece {
  std::uint32_t cpStart = 0;
  std::uint32_t cpEnd = 0;
  std::uint32_t fc = 0;  // byte offset in the WordDocument stream
  bool compressed = false;
};

// What a paragraph's own properties say: whether its mark ends a table row, and its list.
struct ParagraphProps {
  bool rowEnd = false;
  int ilfo = 0;  // 1-based index of the list instance; 0: none
  int ilvl = 0;
};

// Paragraph properties by byte ranges of the WordDocument stream.
struct ParagraphTable {
  struct Run {
    std::uint32_t start;
    std::uint32_t end;  // exclusive
    ParagraphProps props;
  };
  std::vector<Run> runs;  // sorted by start
  bool known = false;

  [[nodiscard]] const ParagraphProps* find(std::uint32_t fc) const {
    auto it = std::upper_bound(runs.begin(), runs.end(), fc, [](std::uint32_t f, const Run& r) { return f < r.start; });
    if (it == runs.begin()) return nullptr;
    --it;
    return fc >= it->start && fc < it->end ? &it->props : nullptr;
  }
};

// Reads the properties this reader needs from a paragraph's property list; stops at the first
// entry it cannot size.
ParagraphProps readGrpprl(std::string_view grpprl) {
  ParagraphProps props;
  std::size_t i = 0;
  while (i + 2 <= grpprl.size()) {
    const std::uint16_t sprm = u16(grpprl, i);
    i += 2;
    std::size_t operand = 0;
    switch (sprm >> 13) {
      case 0:
      case 1: operand = 1; break;
      case 2:
      case 4:
      case 5: operand = 2; break;
      case 3: operand = 4; break;
      case 7: operand = 3; break;
      case 6:
        if (sprm == kSprmTDefTable && i + 2 <= grpprl.size()) {
          operand = static_cast<std::size_t>(u16(grpprl, i)) + 1;  // its size counts the second size byte
        } else if (sprm == kSprmPChgTabs && i < grpprl.size()) {
          operand = static_cast<std::uint8_t>(grpprl[i]) + 1;
          if (operand == 256) return props;  // the rare long form; give up on the rest
        } else if (i < grpprl.size()) {
          operand = static_cast<std::uint8_t>(grpprl[i]) + 1;
        } else {
          return props;
        }
        break;
    }
    if (i + operand > grpprl.size()) return props;
    if ((sprm == kSprmPFTtp || sprm == kSprmPFInnerTtp) && grpprl[i] != 0) props.rowEnd = true;
    if (sprm == kSprmPIlfo) props.ilfo = static_cast<std::int16_t>(u16(grpprl, i));
    if (sprm == kSprmPIlvl) props.ilvl = static_cast<std::uint8_t>(grpprl[i]);
    i += operand;
  }
  return props;
}

ParagraphTable readParagraphs(std::string_view doc, std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
  ParagraphTable paragraphs;
  if (lcb < 8 || static_cast<std::uint64_t>(fc) + lcb > table.size() || (lcb - 4) % 8 != 0) return paragraphs;
  const std::size_t n = (lcb - 4) / 8;
  const std::size_t pnAt = fc + (n + 1) * 4;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t pn = u32(table, pnAt + k * 4) & 0x3FFFFF;
    const std::uint64_t page = static_cast<std::uint64_t>(pn) * kFkpBytes;
    if (page + kFkpBytes > doc.size()) return paragraphs;
    const std::string_view fkp = doc.substr(static_cast<std::size_t>(page), kFkpBytes);
    const std::size_t crun = static_cast<std::uint8_t>(fkp[kFkpBytes - 1]);
    if ((crun + 1) * 4 + crun * 13 > kFkpBytes - 1) return paragraphs;
    for (std::size_t r = 0; r < crun; ++r) {
      const std::size_t bx = (crun + 1) * 4 + r * 13;
      const std::size_t at = static_cast<std::size_t>(static_cast<std::uint8_t>(fkp[bx])) * 2;
      if (at == 0 || at >= kFkpBytes - 1) continue;
      std::size_t size = 0;
      std::size_t body = at + 1;
      const std::size_t cb = static_cast<std::uint8_t>(fkp[at]);
      if (cb == 0) {
        if (body >= kFkpBytes - 1) continue;
        size = static_cast<std::size_t>(static_cast<std::uint8_t>(fkp[body])) * 2;
        ++body;
      } else {
        size = cb * 2 - 1;
      }
      if (size < 2 || body + size > kFkpBytes - 1) continue;
      const ParagraphProps props = readGrpprl(fkp.substr(body + 2, size - 2));
      if (props.rowEnd || props.ilfo > 0) paragraphs.runs.push_back({u32(fkp, r * 4), u32(fkp, (r + 1) * 4), props});
    }
  }
  std::sort(paragraphs.runs.begin(), paragraphs.runs.end(),
            [](const ParagraphTable::Run& a, const ParagraphTable::Run& b) { return a.start < b.start; });
  paragraphs.known = true;
  return paragraphs;
}

// One level of a list definition: how its marker is written.
struct DocListLevel {
  int start = 1;
  std::uint8_t nfc = 0;
  std::uint8_t follow = 0;  // 0: a tab, 1: a space, 2: nothing
  std::u32string text;      // letters 0 to 8 stand for the counters of those levels
};

struct DocLists {
  std::map<std::int32_t, std::vector<DocListLevel>> byId;  // list definitions by their lsid
  std::vector<std::int32_t> instances;                     // the lsid of each list instance
};

std::string_view numberFormat(std::uint8_t nfc) {
  switch (nfc) {
    case 1: return "upperRoman";
    case 2: return "lowerRoman";
    case 3: return "upperLetter";
    case 4: return "lowerLetter";
    case 22: return "decimalZero";
    case kNfcNone: return "none";
    default: return "decimal";
  }
}

// The list definitions (PlfLst, their levels following it) and instances (PlfLfo); what is
// damaged is left out, so its paragraphs get no marker.
DocLists readLists(std::string_view table, std::uint32_t fcLst, std::uint32_t lcbLst, std::uint32_t fcLfo,
                   std::uint32_t lcbLfo) {
  DocLists lists;
  if (lcbLst >= 2 && static_cast<std::uint64_t>(fcLst) + lcbLst <= table.size()) {
    const std::int16_t count = static_cast<std::int16_t>(u16(table, fcLst));
    if (count > 0 && 2 + static_cast<std::size_t>(count) * kLstfBytes <= lcbLst) {
      std::size_t at = static_cast<std::size_t>(fcLst) + lcbLst;  // the levels follow the definitions
      for (std::int16_t k = 0; k < count; ++k) {
        const std::size_t lstf = fcLst + 2 + static_cast<std::size_t>(k) * kLstfBytes;
        const auto lsid = static_cast<std::int32_t>(u32(table, lstf));
        const bool simple = (static_cast<std::uint8_t>(table[lstf + 26]) & 0x01) != 0;
        std::vector<DocListLevel> levels;
        for (int l = 0; l < (simple ? 1 : kDocListLevels); ++l) {
          if (at + kLvlfBytes > table.size()) return lists;
          DocListLevel level;
          level.start = static_cast<std::int32_t>(u32(table, at));
          level.nfc = static_cast<std::uint8_t>(table[at + 4]);
          level.follow = static_cast<std::uint8_t>(table[at + 15]);
          const std::size_t chpx = static_cast<std::uint8_t>(table[at + 24]);
          const std::size_t papx = static_cast<std::uint8_t>(table[at + 25]);
          at += kLvlfBytes + papx + chpx;
          if (at + 2 > table.size()) return lists;
          const std::size_t cch = u16(table, at);
          at += 2;
          if (at + cch * 2 > table.size()) return lists;
          for (std::size_t c = 0; c < cch; ++c) level.text.push_back(u16(table, at + c * 2));
          at += cch * 2;
          levels.push_back(std::move(level));
        }
        lists.byId.emplace(lsid, std::move(levels));
      }
    }
  }
  if (lcbLfo >= 4 && static_cast<std::uint64_t>(fcLfo) + lcbLfo <= table.size()) {
    const std::uint64_t count = u32(table, fcLfo);
    if (count <= (lcbLfo - 4) / kLfoBytes)
      for (std::uint64_t k = 0; k < count; ++k)
        lists.instances.push_back(static_cast<std::int32_t>(u32(table, fcLfo + 4 + static_cast<std::size_t>(k) * kLfoBytes)));
  }
  return lists;
}

// Counts the paragraphs of each list instance and writes their markers.
class ListCounters {
 public:
  explicit ListCounters(const DocLists& lists) : lists_(lists) {}

  // The marker of a paragraph of list instance `ilfo` at level `ilvl`, its follower included;
  // empty when the paragraph has none.
  std::string marker(int ilfo, int ilvl) {
    if (ilfo <= 0 || static_cast<std::size_t>(ilfo) > lists_.instances.size()) return {};
    auto list = lists_.byId.find(lists_.instances[static_cast<std::size_t>(ilfo) - 1]);
    if (list == lists_.byId.end() || list->second.empty()) return {};
    const std::vector<DocListLevel>& levels = list->second;
    const int level = std::clamp(ilvl, 0, static_cast<int>(levels.size()) - 1);
    Counters& counters = counters_[ilfo];
    counters.value[level] = counters.used[level] ? counters.value[level] + 1 : levels[level].start;
    counters.used[level] = true;
    for (int deeper = level + 1; deeper < kDocListLevels; ++deeper) counters.used[deeper] = false;

    const DocListLevel& lvl = levels[level];
    std::string out;
    for (char32_t c : lvl.text) {
      if (out.size() >= kMaxListMarkerBytes) break;
      if (lvl.nfc != kNfcBullet && c < static_cast<char32_t>(levels.size())) {
        const auto k = static_cast<std::size_t>(c);
        appendToMarker(out, listCounterText(numberFormat(levels[k].nfc),
                                            counters.used[k] ? counters.value[k] : levels[k].start));
      } else if (c >= 0x20) {
        std::string letter;
        appendUtf8(letter, bulletLetter(c));
        appendToMarker(out, letter);
      }
    }
    if (out.empty() && lvl.nfc == kNfcNone) return {};
    if (lvl.follow == 0) out.push_back('\t');
    else if (lvl.follow == 1) out.push_back(' ');
    return out;
  }

 private:
  struct Counters {
    std::array<std::int64_t, kDocListLevels> value{};
    std::array<bool, kDocListLevels> used{};
  };
  const DocLists& lists_;
  std::map<int, Counters> counters_;
};

class TextBuilder {
 public:
  TextBuilder(const ParagraphTable& paragraphs, const DocLists& lists) : paragraphs_(paragraphs), lists_(lists) {}

  void character(char32_t c, std::uint32_t fc) {
    if (paragraphStart_) {
      paragraphStart_ = false;
      if (const ParagraphProps* props = paragraphs_.find(fc); props && props->ilfo > 0)
        out += lists_.marker(props->ilfo, props->ilvl);
    }
    switch (c) {
      case 0x13:  // field begins: its code follows
        fields_.push_back(false);
        ++fieldCodes_;
        return;
      case 0x14:  // its result follows
        if (!fields_.empty() && !fields_.back()) {
          fields_.back() = true;
          --fieldCodes_;
        }
        return;
      case 0x15:
        if (!fields_.empty()) {
          if (!fields_.back()) --fieldCodes_;
          fields_.pop_back();
        }
        return;
      default: break;
    }
    // Inside any field's code, nothing is shown.
    if (fieldCodes_ > 0) return;
    switch (c) {
      case 0x0D:
        out.push_back('\n');
        paragraphStart_ = true;
        break;
      case 0x0B: appendUtf8(out, kLineSeparator); break;
      case 0x09: out.push_back('\t'); break;
      case 0x0C:
      case 0x0E:
        out.push_back('\n');
        paragraphStart_ = true;
        break;
      case 0x07: {
        const ParagraphProps* props = paragraphs_.find(fc);
        const bool rowEnd = paragraphs_.known ? props && props->rowEnd : previous_ == 0x07;
        out.push_back(rowEnd ? '\n' : '\t');
        paragraphStart_ = true;
        break;
      }
      case 0x1E: appendUtf8(out, 0x2011); break;
      case 0x1F: break;  // optional hyphen
      default:
        if (c >= 0x20) appendUtf8(out, c);  // anchors of pictures, notes and objects are dropped
        break;
    }
    previous_ = c;
  }

  std::string out;

 private:
  const ParagraphTable& paragraphs_;
  ListCounters lists_;
  std::vector<bool> fields_;     // per open field: whether its result has begun
  std::size_t fieldCodes_ = 0;  // open fields whose result has not begun
  char32_t previous_ = 0;
  bool paragraphStart_ = true;
};

}  // namespace

bool looksLikeCompoundFile(std::string_view bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

ImportResult readDoc(std::string_view bytes, std::size_t maxTextBytes) {
  std::string error;
  auto cfb = CompoundFile::open(bytes, error);
  if (!cfb) return ImportResult::failure(error);
  if (cfb->hasStream("EncryptedPackage") || cfb->hasStream("EncryptionInfo"))
    return ImportResult::failure("the document is encrypted");
  auto docStream = cfb->readStream("WordDocument", error);
  if (!docStream) return ImportResult::failure(error);
  const std::string_view doc = *docStream;
  if (doc.size() < 64 || u16(doc, 0) != kWordIdent) return ImportResult::failure("not a Word document");
  const std::uint16_t nFib = u16(doc, 2);
  const std::uint16_t flags = u16(doc, 0x0A);
  if (flags & (kFlagEncrypted | kFlagObfuscated)) return ImportResult::failure("the document is encrypted");
  if (nFib < kWord97) return ImportResult::failure("Word 95 and older documents are not read");

  // FibBase (32 bytes), then counted arrays of 16-bit and 32-bit values, then offset pairs.
  const std::size_t csw = u16(doc, 32);
  const std::size_t lwAt = 34 + csw * 2 + 2;
  if (lwAt > doc.size()) return ImportResult::failure("the document's information block is damaged");
  const std::size_t cslw = u16(doc, lwAt - 2);
  const std::size_t pairsCountAt = lwAt + cslw * 4;
  if (cslw < 4 || pairsCountAt + 2 > doc.size()) return ImportResult::failure("the document's information block is damaged");
  const std::int32_t ccpText = static_cast<std::int32_t>(u32(doc, lwAt + 12));
  const std::size_t pairs = u16(doc, pairsCountAt);
  const std::size_t pairsAt = pairsCountAt + 2;
  if (ccpText < 0 || pairs <= kClxIndex || pairsAt + pairs * 8 > doc.size())
    return ImportResult::failure("the document's information block is damaged");
  const std::uint32_t fcClx = u32(doc, pairsAt + kClxIndex * 8);
  const std::uint32_t lcbClx = u32(doc, pairsAt + kClxIndex * 8 + 4);

  auto tableStream = cfb->readStream(flags & kFlagWhichTable ? "1Table" : "0Table", error);
  if (!tableStream) return ImportResult::failure(error);
  const std::string_view table = *tableStream;
  if (lcbClx == 0 || static_cast<std::uint64_t>(fcClx) + lcbClx > table.size())
    return ImportResult::failure("the document has no piece table");

  // The Clx: property runs (0x01) to skip, then the piece table (0x02).
  std::string_view clx = table.substr(fcClx, lcbClx);
  std::size_t at = 0;
  while (at < clx.size() && clx[at] == 0x01) {
    if (at + 3 > clx.size()) return ImportResult::failure("the document's piece table is damaged");
    at += 3 + u16(clx, at + 1);
  }
  if (at + 5 > clx.size() || clx[at] != 0x02) return ImportResult::failure("the document's piece table is damaged");
  const std::uint32_t lcb = u32(clx, at + 1);
  at += 5;
  if (lcb < 4 || lcb > clx.size() - at || (lcb - 4) % 12 != 0)
    return ImportResult::failure("the document's piece table is damaged");
  const std::size_t n = (lcb - 4) / 12;
  std::vector<Piece> pieces;
  pieces.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    Piece p;
    p.cpStart = u32(clx, at + k * 4);
    p.cpEnd = u32(clx, at + (k + 1) * 4);
    const std::uint32_t fc = u32(clx, at + (n + 1) * 4 + k * 8 + 2);
    p.compressed = (fc & 0x40000000u) != 0;
    p.fc = p.compressed ? (fc & 0x3FFFFFFFu) / 2 : fc & 0x3FFFFFFFu;
    if (p.cpEnd < p.cpStart) return ImportResult::failure("the document's piece table is damaged");
    pieces.push_back(p);
  }

  const std::size_t btePairAt = pairsAt + kBtePapxIndex * 8;
  const ParagraphTable paragraphs = readParagraphs(doc, table, u32(doc, btePairAt), u32(doc, btePairAt + 4));
  DocLists lists;
  if (pairs > kPlfLfoIndex) {
    const std::size_t lst = pairsAt + kPlfLstIndex * 8, lfo = pairsAt + kPlfLfoIndex * 8;
    lists = readLists(table, u32(doc, lst), u32(doc, lst + 4), u32(doc, lfo), u32(doc, lfo + 4));
  }
  TextBuilder text(paragraphs, lists);
  std::uint64_t remaining = static_cast<std::uint32_t>(ccpText);
  for (const Piece& p : pieces) {
    if (remaining == 0) break;
    const std::uint64_t count = std::min<std::uint64_t>(p.cpEnd - p.cpStart, remaining);
    const std::uint64_t unit = p.compressed ? 1 : 2;
    if (p.fc + count * unit > doc.size()) return ImportResult::failure("a piece of the document lies outside it");
    for (std::uint64_t k = 0; k < count; ++k) {
      // Pieces may repeat the same bytes any number of times.
      if (text.out.size() > maxTextBytes) return ImportResult::textTooLong(maxTextBytes);
      const std::uint32_t fc = static_cast<std::uint32_t>(p.fc + k * unit);
      if (p.compressed) {
        text.character(cp1252ToUnicode(static_cast<std::uint8_t>(doc[fc])), fc);
      } else {
        char32_t c = u16(doc, fc);
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < count) {
          const char32_t low = u16(doc, fc + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++k;
          }
        }
        text.character(c, fc);
      }
    }
    remaining -= count;
  }
  if (text.out.size() > maxTextBytes) return ImportResult::textTooLong(maxTextBytes);
  return ImportResult::success(std::move(text.out));
}

}  // namespace cw
