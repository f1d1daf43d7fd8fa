/*
 * Keeps one JSON registration file per extension identifier in folder_, plus a copy of its
 * executable under bin/. Every path built from an identifier goes through isIdentifier first, so a
 * name cannot point outside the folder. Files are written through replaceFile (temporary file,
 * fsync, chmod, rename), so a reader sees either the old contents or the new ones. Reads go
 * through readSmallFile and then parse, and a file only counts when its name matches the
 * identifier it holds.
 */
#include "platform/vcam/ExtensionRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/foundation/FileIO.h"
#include "platform/vcam/UniqueFd.h"

namespace cw::vcam {

namespace {

// Formats errno, so it must be called straight after the failing call, before anything else can
// change errno.
bool fail(std::string* why, const std::string& what) {
  if (why) *why = what + ": " + std::strerror(errno);
  return false;
}

bool makeFolders(const std::filesystem::path& folder, std::string* why) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (why) *why = folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Writes `data` to a temporary file beside `target`, syncs it, sets `mode` and renames it.
bool replaceFile(const std::filesystem::path& target, std::string_view data, mode_t mode, std::string* why) {
  if (!makeFolders(target.parent_path(), why)) return false;
  // The process id in the name keeps two processes writing the same target from sharing one
  // temporary; for example a.json becomes a.json.tmp-4242.
  const std::filesystem::path temp = target.string() + ".tmp-" + std::to_string(::getpid());
  // The temporary is created 0600 and with O_NOFOLLOW. The final mode is set only after the data
  // is synced, and any failed step unlinks the temporary.
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(why, temp.string());
  if (!writeAll(fd.get(), data) || ::fsync(fd.get()) != 0 || ::fchmod(fd.get(), mode) != 0) {
    const bool r = fail(why, temp.string());
    ::unlink(temp.c_str());
    return r;
  }
  // The descriptor is closed before the rename, which swaps the new file in for the target in one
  // step.
  fd.reset();
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const bool r = fail(why, target.string());
    ::unlink(temp.c_str());
    return r;
  }
  return true;
}

// Reads at most cap + 1 bytes, because getting more than cap means the file is too big and it is
// refused whole. With a 64 KiB cap, a 65537-byte file gives nullopt.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t cap) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(cap + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto n = static_cast<std::size_t>(in.gcount());
  if (n > cap) return std::nullopt;
  text.resize(n);
  return text;
}

}  // namespace

std::filesystem::path ExtensionRegistry::defaultFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  // Only an absolute XDG_DATA_HOME or HOME is used; otherwise the base falls back to /tmp.
  if (data && data[0] == '/') base = data;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') base = std::filesystem::path(home) / ".local/share";
  else base = "/tmp";
  return base / "cuewright" / "extensions";
}

bool ExtensionRegistry::isIdentifier(const std::string& id) {
  // Rejecting empty names, names over 200 characters, any ".." and a leading '.', together with
  // the allowed characters, means an identifier holds no '/'. So identifier + ".json" always names
  // a file directly inside the folder.
  if (id.empty() || id.size() > 200 || id.find("..") != std::string::npos || id.front() == '.') return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string ExtensionRegistry::serialize(const ExtensionRegistration& r) {
  nlohmann::json j{{"identifier", r.identifier},
                   {"version", r.version},
                   {"executable", r.executable.string()},
                   {"backend", r.backend}};
  // error_handler_t::replace puts a replacement character in place of invalid UTF-8 instead of
  // throwing, so serialize always returns text.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<ExtensionRegistration> ExtensionRegistry::parse(const std::string& text) {
  // With allow_exceptions false, malformed JSON gives a discarded value instead of throwing.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto str = [&](const char* key) -> std::optional<std::string> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto id = str("identifier");
  auto version = str("version");
  auto exe = str("executable");
  auto backend = str("backend");
  // All four fields must be strings, the identifier must pass isIdentifier and the executable must
  // be an absolute path. The backend value itself is not checked.
  if (!id || !version || !exe || !backend || !isIdentifier(*id) || exe->empty() || (*exe)[0] != '/') return std::nullopt;
  return ExtensionRegistration{*id, *version, *exe, *backend};
}

std::vector<ExtensionRegistration> ExtensionRegistry::list() const {
  std::vector<ExtensionRegistration> out;
  std::error_code ec;
  // Because ec is passed, a missing or unreadable folder ends the loop at once and the list comes
  // back empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (entry.path().extension() != ".json") continue;
    auto text = readSmallFile(entry.path(), 64 * 1024);
    if (!text) continue;
    auto reg = parse(*text);
    // A file counts only when its name is its own identifier plus .json, so a registration copied
    // under another name is ignored.
    if (reg && reg->identifier + ".json" == entry.path().filename().string()) out.push_back(std::move(*reg));
  }
  // The list is sorted by identifier, so its order does not depend on the directory's order.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
  return out;
}

std::optional<ExtensionRegistration> ExtensionRegistry::find(const std::string& identifier) const {
  if (!isIdentifier(identifier)) return std::nullopt;
  auto text = readSmallFile(folder_ / (identifier + ".json"), 64 * 1024);
  if (!text) return std::nullopt;
  auto reg = parse(*text);
  if (!reg || reg->identifier != identifier) return std::nullopt;
  return reg;
}

bool ExtensionRegistry::write(const ExtensionRegistration& r, std::string* why) const {
  if (!isIdentifier(r.identifier)) {
    if (why) *why = "not an identifier: " + r.identifier;
    return false;
  }
  return replaceFile(folder_ / (r.identifier + ".json"), serialize(r), 0644, why);
}

bool ExtensionRegistry::remove(const std::string& identifier, std::string* why) const {
  // An identifier that cannot name a file has nothing on disk, so remove reports success.
  if (!isIdentifier(identifier)) return true;
  for (const auto& path : {folder_ / (identifier + ".json"), executablePlace(identifier)}) {
    // A file that is already gone is fine. Any other failure stops at once, so if the registration
    // cannot be removed, the executable is left in place.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(why, path.string());
  }
  return true;
}

std::filesystem::path ExtensionRegistry::executablePlace(const std::string& identifier) const {
  return folder_ / "bin" / identifier;
}

bool ExtensionRegistry::installExecutable(const std::filesystem::path& from, const std::string& identifier,
                                          std::string* why) const {
  if (!isIdentifier(identifier)) {
    if (why) *why = "not an identifier: " + identifier;
    return false;
  }
  std::ifstream in(from, std::ios::binary);
  if (!in) return fail(why, from.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // The whole source is read into memory, then written through replaceFile with mode 0755.
  return replaceFile(executablePlace(identifier), bytes.str(), 0755, why);
}

bool ExtensionRegistry::isEnabled(const ExtensionRegistration& r) {
  struct stat st {};
  // stat follows symlinks; the target must be a regular file that access() reports as executable.
  return ::stat(r.executable.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(r.executable.c_str(), X_OK) == 0;
}

std::string ExtensionRegistry::statusLine(const ExtensionRegistration& r, bool enabled) {
  // One line whatever the file held.
  std::string version = r.version;
  // Control characters become spaces, so a version of "1.0\n" prints as "1.0 ".
  for (char& c : version)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return r.identifier + " (" + version + ") [activated " + (enabled ? "enabled" : "disabled") + "]";
}

}  // namespace cw::vcam
