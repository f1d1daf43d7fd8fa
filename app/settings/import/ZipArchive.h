// ZipArchive: the parts of a ZIP package held in memory, read on libzip. A part is streamed
// in chunks and may decompress to at most `maxPartBytes`, whatever its header claims, so a
// ZIP bomb stops at the cap.
//
//   auto zip = ZipArchive::open(bytes, error);
//   bool ok = zip->streamPart("word/document.xml", 128 << 20, [](std::string_view chunk) { return true; }, error);
//
// Pure; one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

class ZipArchive {
 public:
  // None when the bytes are no readable ZIP archive; `error` says why. The bytes must
  // outlive the archive.
  [[nodiscard]] static std::unique_ptr<ZipArchive> open(std::string_view bytes, std::string& error);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  [[nodiscard]] bool hasPart(const std::string& name) const;
  // Hands the part's bytes to `chunk` in order; stops when `chunk` returns false. False when
  // the part is missing, damaged, encrypted, larger than `maxBytes` or stopped.
  bool streamPart(const std::string& name, std::size_t maxBytes, const std::function<bool(std::string_view)>& chunk,
                  std::string& error) const;
  // The whole part; none on the same failures.
  [[nodiscard]] std::optional<std::string> readPart(const std::string& name, std::size_t maxBytes,
                                                    std::string& error) const;

 private:
  struct Handle;
  explicit ZipArchive(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace cw
