#include "app/settings/import/CompoundFile.h"

#include <algorithm>
#include <cstring>

#include "app/settings/import/TextDecoding.h"
#include "app/settings/import/detail/LittleEndian.h"

namespace cw {
namespace {

using detail::u16;
using detail::u32;

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr int kStream = 2;
constexpr int kRoot = 5;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<CompoundFile> CompoundFile::open(std::string_view bytes, std::string& error) {
  if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    error = "not a compound file";
    return nullptr;
  }
  std::unique_ptr<CompoundFile> f(new CompoundFile);
  f->bytes_ = bytes;
  const std::uint16_t sectorShift = u16(bytes, 0x1E);
  const std::uint16_t miniShift = u16(bytes, 0x20);
  if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6 || u16(bytes, 0x1C) != 0xFFFE) {
    error = "the compound file's header is damaged";
    return nullptr;
  }
  f->sectorSize_ = 1u << sectorShift;
  f->miniSectorSize_ = 1u << miniShift;
  f->miniCutoff_ = u32(bytes, 0x38);
  const std::uint32_t fatSectors = u32(bytes, 0x2C);
  const std::uint32_t firstDirSector = u32(bytes, 0x30);
  const std::uint32_t firstMiniFatSector = u32(bytes, 0x3C);
  std::uint32_t difatSector = u32(bytes, 0x44);
  const std::uint32_t difatSectors = u32(bytes, 0x48);
  // Sectors follow the header, which takes one sector.
  const std::uint64_t sectorCount =
      bytes.size() <= f->sectorSize_ ? 0 : (bytes.size() - f->sectorSize_ + f->sectorSize_ - 1) / f->sectorSize_;
  if (fatSectors > sectorCount) {
    error = "the compound file claims more allocation sectors than it has";
    return nullptr;
  }

  // The allocation table's sectors: 109 in the header, the rest in a chain of DIFAT sectors.
  std::vector<std::uint32_t> fatSectorList;
  for (std::size_t i = 0; i < kHeaderDifatEntries && fatSectorList.size() < fatSectors; ++i)
    fatSectorList.push_back(u32(bytes, 0x4C + i * 4));
  std::vector<bool> seenDifat(sectorCount, false);
  const std::uint32_t perDifat = f->sectorSize_ / 4 - 1;
  for (std::uint32_t n = 0; n < difatSectors && fatSectorList.size() < fatSectors; ++n) {
    if (difatSector >= sectorCount || seenDifat[difatSector]) {
      error = "the compound file's sector list is damaged or circular";
      return nullptr;
    }
    seenDifat[difatSector] = true;
    const std::size_t at = (static_cast<std::size_t>(difatSector) + 1) * f->sectorSize_;
    if (at + f->sectorSize_ > bytes.size()) {
      error = "the compound file is truncated";
      return nullptr;
    }
    for (std::uint32_t i = 0; i < perDifat && fatSectorList.size() < fatSectors; ++i)
      fatSectorList.push_back(u32(bytes, at + i * 4));
    difatSector = u32(bytes, at + perDifat * 4);
  }
  if (fatSectorList.size() < fatSectors) {
    error = "the compound file's sector list is incomplete";
    return nullptr;
  }
  for (std::uint32_t s : fatSectorList) {
    const std::size_t at = (static_cast<std::size_t>(s) + 1) * f->sectorSize_;
    if (s > kMaxRegularSector || at + f->sectorSize_ > bytes.size()) {
      error = "the compound file's allocation table lies outside the file";
      return nullptr;
    }
    for (std::uint32_t i = 0; i < f->sectorSize_ / 4; ++i) f->fat_.push_back(u32(bytes, at + i * 4));
  }

  // The directory.
  auto dir = f->readChain(firstDirSector, UINT64_MAX, false, error);
  if (!dir) return nullptr;
  for (std::size_t at = 0; at + 128 <= dir->size(); at += 128) {
    Entry e;
    const std::uint16_t nameBytes = std::min<std::uint16_t>(u16(*dir, at + 64), 64);
    appendUtf16LE(e.name, std::string_view(*dir).substr(at, nameBytes >= 2 ? nameBytes - 2 : 0));
    e.type = static_cast<std::uint8_t>((*dir)[at + 66]);
    e.left = u32(*dir, at + 68);
    e.right = u32(*dir, at + 72);
    e.child = u32(*dir, at + 76);
    e.start = u32(*dir, at + 116);
    e.size = u32(*dir, at + 120);
    if (f->sectorSize_ == 4096) e.size |= static_cast<std::uint64_t>(u32(*dir, at + 124)) << 32;
    f->entries_.push_back(std::move(e));
  }
  if (f->entries_.empty() || f->entries_[0].type != kRoot) {
    error = "the compound file has no root entry";
    return nullptr;
  }

  // The root's children form a tree through their left and right links.
  std::vector<bool> seen(f->entries_.size(), false);
  std::vector<std::uint32_t> pending;
  if (f->entries_[0].child != kNoStream) pending.push_back(f->entries_[0].child);
  while (!pending.empty()) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    if (id >= f->entries_.size() || seen[id]) {
      error = "the compound file's directory is damaged or circular";
      return nullptr;
    }
    seen[id] = true;
    f->rootChildren_.push_back(id);
    const Entry& e = f->entries_[id];
    if (e.left != kNoStream) pending.push_back(e.left);
    if (e.right != kNoStream) pending.push_back(e.right);
  }

  // The mini stream and its table, for streams below the cutoff.
  if (firstMiniFatSector != kEndOfChain && firstMiniFatSector != kFreeSector) {
    auto miniFat = f->readChain(firstMiniFatSector, UINT64_MAX, false, error);
    if (!miniFat) return nullptr;
    for (std::size_t at = 0; at + 4 <= miniFat->size(); at += 4) f->miniFat_.push_back(u32(*miniFat, at));
  }
  const Entry& root = f->entries_[0];
  if (root.size > 0) {
    auto mini = f->readChain(root.start, root.size, false, error);
    if (!mini) return nullptr;
    f->miniStream_ = std::move(*mini);
  }
  return f;
}

std::optional<std::vector<std::uint32_t>> CompoundFile::chain(const std::vector<std::uint32_t>& table,
                                                              std::uint32_t start, std::uint64_t units,
                                                              std::string& error) const {
  // The table may name more sectors than the file holds; a chain stays within the file, so
  // nothing is ever sized from what the table claims.
  const std::uint64_t limit = std::min<std::uint64_t>(table.size(), units);
  std::vector<std::uint32_t> sectors;
  std::vector<bool> seen(static_cast<std::size_t>(limit), false);
  std::uint32_t s = start;
  while (s != kEndOfChain) {
    if (s >= limit || seen[s]) {
      error = s >= limit ? "a chain of the compound file leaves the file"
                         : "a chain of the compound file is circular";
      return std::nullopt;
    }
    seen[s] = true;
    sectors.push_back(s);
    s = table[s];
  }
  return sectors;
}

std::optional<std::string> CompoundFile::readChain(std::uint32_t start, std::uint64_t size, bool mini,
                                                   std::string& error) const {
  if (size == 0) return std::string();
  const std::uint32_t unit = mini ? miniSectorSize_ : sectorSize_;
  const std::string_view source = mini ? std::string_view(miniStream_) : bytes_;
  if (size != UINT64_MAX && size > source.size()) {
    error = "a stream of the compound file is longer than the file";
    return std::nullopt;
  }
  // Sectors that begin inside the source; the header takes the file's first sector.
  const std::uint64_t units = mini ? (source.size() + unit - 1) / unit
                                   : (source.size() <= unit ? 0 : (source.size() - 1) / unit);
  const std::vector<std::uint32_t>& table = mini ? miniFat_ : fat_;
  auto sectors = chain(table, start, units, error);
  if (!sectors) return std::nullopt;
  if (size != UINT64_MAX && sectors->size() * static_cast<std::uint64_t>(unit) < size) {
    error = "a stream of the compound file is longer than its chain";
    return std::nullopt;
  }
  std::string out;
  out.reserve(size == UINT64_MAX ? sectors->size() * unit : static_cast<std::size_t>(size));
  for (std::uint32_t s : *sectors) {
    const std::uint64_t at = mini ? static_cast<std::uint64_t>(s) * unit : (static_cast<std::uint64_t>(s) + 1) * unit;
    if (at + unit > source.size()) {
      // The file's last sector may be cut short.
      if (at >= source.size() || size == UINT64_MAX) {
        error = "a stream of the compound file lies outside the file";
        return std::nullopt;
      }
      out.append(source.substr(static_cast<std::size_t>(at)));
    } else {
      out.append(source.substr(static_cast<std::size_t>(at), unit));
    }
  }
  if (size != UINT64_MAX) {
    if (out.size() < size) {
      error = "a stream of the compound file lies outside the file";
      return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(size));
  }
  return out;
}

const CompoundFile::Entry* CompoundFile::find(std::string_view name) const {
  for (std::uint32_t id : rootChildren_) {
    const Entry& e = entries_[id];
    if (e.type == kStream && equalsIgnoringCase(e.name, name)) return &e;
  }
  return nullptr;
}

bool CompoundFile::hasStream(std::string_view name) const { return find(name) != nullptr; }

std::optional<std::string> CompoundFile::readStream(std::string_view name, std::string& error) const {
  const Entry* e = find(name);
  if (!e) {
    error = "the compound file has no stream " + std::string(name);
    return std::nullopt;
  }
  if (e->size > bytes_.size()) {
    error = "a stream of the compound file is longer than the file";
    return std::nullopt;
  }
  return readChain(e->start, e->size, e->size < miniCutoff_, error);
}

}  // namespace cw
