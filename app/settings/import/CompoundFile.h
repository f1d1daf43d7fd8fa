// CompoundFile: the streams of a compound file (the storage format of Word 97-2003 documents
// and of encrypted Office packages), read from memory. Sector chains are followed with a
// visited set: a chain with a cycle, a sector outside the file or a stream longer than its
// chain is refused, never looped over or read past.
//
//   auto cfb = CompoundFile::open(bytes, error);
//   if (cfb && cfb->hasStream("WordDocument")) auto data = cfb->readStream("WordDocument", error);
//
// Pure; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

class CompoundFile {
 public:
  // None when the bytes are no readable compound file; `error` says why. Keeps a view of
  // `bytes`, which must outlive it.
  [[nodiscard]] static std::unique_ptr<CompoundFile> open(std::string_view bytes, std::string& error);

  // Streams directly in the root storage, by name (compared without regard to ASCII case).
  [[nodiscard]] bool hasStream(std::string_view name) const;
  [[nodiscard]] std::optional<std::string> readStream(std::string_view name, std::string& error) const;

 private:
  struct Entry {
    std::string name;  // UTF-8
    int type = 0;
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };
  CompoundFile() = default;
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> chain(const std::vector<std::uint32_t>& table,
                                                                std::uint32_t start, std::uint64_t units,
                                                                std::string& error) const;
  [[nodiscard]] std::optional<std::string> readChain(std::uint32_t start, std::uint64_t size, bool mini,
                                                     std::string& error) const;
  [[nodiscard]] const Entry* find(std::string_view name) const;

  std::string_view bytes_;
  std::uint32_t sectorSize_ = 512;
  std::uint32_t miniSectorSize_ = 64;
  std::uint32_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> rootChildren_;
  std::string miniStream_;
};

}  // namespace cw
