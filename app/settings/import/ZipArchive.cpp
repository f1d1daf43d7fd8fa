/*
 * Reads the parts of a ZIP package held in memory through libzip. open wraps the caller's bytes in
 * a buffer source that does not free them, opens the archive read-only with consistency checks,
 * and keeps it in a Handle that discards it on destruction. streamPart finds a part by name,
 * ignoring case, reads it in 64 KiB chunks and enforces the byte cap on the decompressed data as
 * it arrives. readPart collects those chunks into one string.
 */
#include "app/settings/import/ZipArchive.h"

#include <zip.h>

#include <vector>

namespace cw {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// Turns a bare libzip error code, such as zip_fclose returns, into readable text.
std::string zipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

}  // namespace

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  ~Handle() {
    // zip_discard closes the archive without writing anything back.
    if (archive) zip_discard(archive);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::open(std::string_view bytes, std::string& error) {
  zip_error_t e;
  zip_error_init(&e);
  // freep is 0, so libzip never frees the caller's buffer.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &e);
  if (!source) {
    error = std::string("cannot read the ZIP archive: ") + zip_error_strerror(&e);
    zip_error_fini(&e);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &e);
  if (!archive) {
    error = std::string("not a readable ZIP archive: ") + zip_error_strerror(&e);
    // A source the archive failed to open still belongs to the caller and is freed here; after a
    // successful open the archive owns it.
    zip_source_free(source);
    zip_error_fini(&e);
    return nullptr;
  }
  zip_error_fini(&e);
  auto handle = std::make_unique<Handle>();
  handle->archive = archive;
  return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(handle)));
}

bool ZipArchive::hasPart(const std::string& name) const {
  return zip_name_locate(handle_->archive, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

bool ZipArchive::streamPart(const std::string& name, std::size_t maxBytes,
                            const std::function<bool(std::string_view)>& chunk, std::string& error) const {
  const zip_int64_t index = zip_name_locate(handle_->archive, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) {
    error = "the package has no part " + name;
    return false;
  }
  zip_file_t* file = zip_fopen_index(handle_->archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    error = "cannot open the part " + name + ": " + zip_strerror(handle_->archive);
    return false;
  }
  std::vector<char> buffer(kChunkBytes);
  std::size_t total = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      error = "the part " + name + " is damaged: " + zip_file_strerror(file);
      ok = false;
      break;
    }
    if (n == 0) break;
    // The cap counts decompressed bytes and is checked before a chunk is handed on. Example: with
    // maxBytes at 100 KiB the first 64 KiB chunk passes, and the second brings the total to 128
    // KiB, so it fails without being delivered.
    total += static_cast<std::size_t>(n);
    if (total > maxBytes) {
      error = "the part " + name + " is larger than " + std::to_string(maxBytes) + " bytes";
      ok = false;
      break;
    }
    // A callback that returns false stops the read; this function sets no error for that case.
    if (!chunk(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  // The part is closed on every path; a close error is reported only when nothing failed earlier,
  // so the first error is the one kept.
  const int closed = zip_fclose(file);
  if (ok && closed != 0) {
    error = "the part " + name + " is damaged: " + zipErrorText(closed);
    ok = false;
  }
  return ok;
}

std::optional<std::string> ZipArchive::readPart(const std::string& name, std::size_t maxBytes,
                                                std::string& error) const {
  std::string out;
  if (!streamPart(name, maxBytes, [&](std::string_view c) { out.append(c); return true; }, error))
    return std::nullopt;
  return out;
}

}  // namespace cw
