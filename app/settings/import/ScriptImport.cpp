/*
 * Turns a chosen file, or bytes already read, into script text. importScriptFile checks the file,
 * reads it whole and passes the bytes to importScriptBytes. importScriptBytes checks the size,
 * lets readBytes pick a reader by extension and content, then measures the text that came back.
 * Both entry points turn std::bad_alloc and std::length_error into a failed ImportResult, so
 * running out of memory while reading never escapes as an exception.
 */
#include "app/settings/import/ScriptImport.h"

#include <fstream>
#include <new>
#include <stdexcept>
#include <system_error>

#include "app/settings/import/DocReader.h"
#include "app/settings/import/TextDecoding.h"
#include "platform/foundation/Unicode.h"

namespace cw {
namespace {

constexpr const char* kOutOfMemory = "there is not enough memory to read the document";

// Lowers ASCII only, so "DOCX" and "Rtf" match; every byte outside A-Z stays as it is.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

ImportResult readBytes(std::string_view bytes, std::string_view extension, const ScriptImportLimits& limits) {
  const std::string ext = lowered(extension);
  // The DOCX reader gets the script-wide text cap in place of its own.
  DocxLimits docx = limits.docx;
  docx.maxTextBytes = limits.maxTextBytes;
  if (ext == "rtf") return readRtf(bytes, limits.rtf);
  // A file named .doc or .docx may hold a compound file, a ZIP package or RTF, so its contents
  // decide the reader; one that matches none falls through to plain text.
  if (ext == "doc" || ext == "docx") {
    if (looksLikeCompoundFile(bytes)) return readDoc(bytes, limits.maxTextBytes);
    if (looksLikeZip(bytes)) return readDocx(bytes, docx);
    if (looksLikeRtf(bytes)) return readRtf(bytes, limits.rtf);
  }
  return ImportResult::success(decodePlainText(bytes));
}

ImportResult readFile(const std::filesystem::path& file, const ScriptImportLimits& limits) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return ImportResult::failure("not a readable file");
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return ImportResult::failure("cannot read the file: " + ec.message());
  if (size > limits.maxFileBytes) return ImportResult::failure("the file is larger than 64 MiB");
  std::ifstream in(file, std::ios::binary);
  if (!in) return ImportResult::failure("cannot open the file");
  std::string bytes;
  // One byte more than allowed shows a file that grew since it was measured.
  bytes.resize(static_cast<std::size_t>(size) + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return ImportResult::failure("cannot read the file");
  // gcount trims the buffer to the bytes actually read, fewer when the file shrank after it was
  // measured.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  std::string extension = file.extension().string();
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  return importScriptBytes(bytes, extension, limits);
}

}  // namespace

std::string decodePlainText(std::string_view bytes) {
  if (isValidUtf8(bytes)) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
  }
  std::string out;
  // Latin-1 bytes 0x80-0xFF take two UTF-8 bytes each, so a quarter more covers text in which up
  // to a quarter of the bytes are high; more than that only reallocates.
  out.reserve(bytes.size() + bytes.size() / 4);
  // Each byte is its own code point: 0xE9 becomes U+00E9, written C3 A9.
  for (char b : bytes) appendUtf8(out, static_cast<std::uint8_t>(b));
  return out;
}

// No document may end the application: running out of memory is a failed read.
ImportResult importScriptBytes(std::string_view bytes, std::string_view extension, const ScriptImportLimits& limits) {
  // Checked before any reader runs, so oversized input costs no parsing.
  if (bytes.size() > limits.maxFileBytes) return ImportResult::failure("the file is larger than 64 MiB");
  try {
    // RTF and plain text give at most a few bytes of text per byte read; they are measured
    // once read.
    ImportResult r = readBytes(bytes, extension, limits);
    // Only a successful result has text to measure; a failure passes through unchanged.
    if (r && r.text->size() > limits.maxTextBytes) return ImportResult::textTooLong(limits.maxTextBytes);
    return r;
  } catch (const std::bad_alloc&) {
    return ImportResult::failure(kOutOfMemory);
  } catch (const std::length_error&) {
    return ImportResult::failure(kOutOfMemory);
  }
}

ImportResult importScriptFile(const std::filesystem::path& file, const ScriptImportLimits& limits) {
  try {
    return readFile(file, limits);
  } catch (const std::bad_alloc&) {
    return ImportResult::failure(kOutOfMemory);
  } catch (const std::length_error&) {
    return ImportResult::failure(kOutOfMemory);
  }
}

}  // namespace cw
