#include "app/settings/import/DocReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/settings/import/CompoundFile.h"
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
constexpr std::size_t kFkpBytes = 512;
constexpr std::uint16_t kSprmPFTtp = 0x2417;
constexpr std::uint16_t kSprmPFInnerTtp = 0x244C;
constexpr std::uint16_t kSprmTDefTable = 0xD608;
constexpr std::uint16_t kSprmPChgTabs = 0xC615;

struct Piece {
  std::uint32_t cpStart = 0;
  std::uint32_t cpEnd = 0;
  std::uint32_t fc = 0;  // byte offset in the WordDocument stream
  bool compressed = false;
};

// Byte ranges of the WordDocument stream whose paragraph mark ends a table row.
struct RowEnds {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // sorted [start, end)
  bool known = false;

  [[nodiscard]] bool contains(std::uint32_t fc) const {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(fc, UINT32_MAX));
    if (it == ranges.begin()) return false;
    --it;
    return fc >= it->first && fc < it->second;
  }
};

// Whether a paragraph's properties mark it as a table row's end.
bool grpprlEndsRow(std::string_view grpprl) {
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
          if (operand == 256) return false;  // the rare long form; give up on this paragraph
        } else if (i < grpprl.size()) {
          operand = static_cast<std::uint8_t>(grpprl[i]) + 1;
        } else {
          return false;
        }
        break;
    }
    if (i + operand > grpprl.size()) return false;
    if ((sprm == kSprmPFTtp || sprm == kSprmPFInnerTtp) && grpprl[i] != 0) return true;
    i += operand;
  }
  return false;
}

RowEnds findRowEnds(std::string_view doc, std::string_view table, std::uint32_t fc, std::uint32_t lcb) {
  RowEnds ends;
  if (lcb < 8 || static_cast<std::uint64_t>(fc) + lcb > table.size() || (lcb - 4) % 8 != 0) return ends;
  const std::size_t n = (lcb - 4) / 8;
  const std::size_t pnAt = fc + (n + 1) * 4;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t pn = u32(table, pnAt + k * 4) & 0x3FFFFF;
    const std::uint64_t page = static_cast<std::uint64_t>(pn) * kFkpBytes;
    if (page + kFkpBytes > doc.size()) return ends;
    const std::string_view fkp = doc.substr(static_cast<std::size_t>(page), kFkpBytes);
    const std::size_t crun = static_cast<std::uint8_t>(fkp[kFkpBytes - 1]);
    if ((crun + 1) * 4 + crun * 13 > kFkpBytes - 1) return ends;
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
      if (grpprlEndsRow(fkp.substr(body + 2, size - 2)))
        ends.ranges.emplace_back(u32(fkp, r * 4), u32(fkp, (r + 1) * 4));
    }
  }
  std::sort(ends.ranges.begin(), ends.ranges.end());
  ends.known = true;
  return ends;
}

class TextBuilder {
 public:
  explicit TextBuilder(const RowEnds& rows) : rows_(rows) {}

  void character(char32_t c, std::uint32_t fc) {
    switch (c) {
      case 0x13: fields_.push_back(false); return;  // field begins: its code follows
      case 0x14:
        if (!fields_.empty()) fields_.back() = true;  // its result follows
        return;
      case 0x15:
        if (!fields_.empty()) fields_.pop_back();
        return;
      default: break;
    }
    const bool code = std::find(fields_.begin(), fields_.end(), false) != fields_.end();
    if (code) return;
    switch (c) {
      case 0x0D: out.push_back('\n'); break;
      case 0x0B: appendUtf8(out, kLineSeparator); break;
      case 0x09: out.push_back('\t'); break;
      case 0x0C:
      case 0x0E: out.push_back('\n'); break;
      case 0x07: {
        const bool rowEnd = rows_.known ? rows_.contains(fc) : previous_ == 0x07;
        out.push_back(rowEnd ? '\n' : '\t');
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
  const RowEnds& rows_;
  std::vector<bool> fields_;
  char32_t previous_ = 0;
};

}  // namespace

bool looksLikeCompoundFile(std::string_view bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

ImportResult readDoc(std::string_view bytes) {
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
  const RowEnds rows = findRowEnds(doc, table, u32(doc, btePairAt), u32(doc, btePairAt + 4));
  TextBuilder text(rows);
  std::uint64_t remaining = static_cast<std::uint32_t>(ccpText);
  for (const Piece& p : pieces) {
    if (remaining == 0) break;
    const std::uint64_t count = std::min<std::uint64_t>(p.cpEnd - p.cpStart, remaining);
    const std::uint64_t unit = p.compressed ? 1 : 2;
    if (p.fc + count * unit > doc.size()) return ImportResult::failure("a piece of the document lies outside it");
    for (std::uint64_t k = 0; k < count; ++k) {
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
  return ImportResult::success(std::move(text.out));
}

}  // namespace cw
