/*
 * Implements the preferences store as a mutex-guarded map of shared immutable values, optionally
 * backed by a JSON file. Setters replace an entry, bump a generation counter and wake a writer
 * thread. The writer waits briefly to gather changes, copies the map and writes it outside the
 * lock. It records the written, failed and attempted generations, which let flush() and
 * destruction tell what the file holds. openFile loads the file first and starts the writer only
 * while persisting is still on. Typed getters fetch the shared value and convert between number,
 * Boolean and text, returning empty when no exact conversion applies.
 */
#include "platform/foundation/Preferences.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Log.h"

namespace cw {
namespace fs = std::filesystem;

namespace {
// A function-local static, built once on first use.
const Logger& log() {
  static const Logger logger(kAppLogSubsystem, "Preferences");
  return logger;
}

// An int64 that a double holds exactly.
bool exactDouble(std::int64_t i, double& out) {
  double d = static_cast<double>(i);
  // 9223372036854775808.0 is 2^63. Converting a double outside [-2^63, 2^63) to int64 is
  // undefined, so such a value is refused before the cast. INT64_MAX itself rounds up to 2^63 and
  // is refused here.
  if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return false;
  // For example, 9007199254740993 (2^53+1) becomes 9007199254740992.0. The round trip differs, so
  // the value is refused.
  if (static_cast<std::int64_t>(d) != i) return false;
  out = d;
  return true;
}

std::string numberText(double d) {
  char buf[64];
  // Without a format argument, to_chars gives the shortest text that reads back to the same
  // double, for example 0.1 gives "0.1". On error the result is an empty string.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}


// True when arrays and objects nest deeper than limit; brackets inside texts do not count.
// Reading a value takes one nested call per level, so such a file is refused before parsing.
bool nestedDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inText = false;
  bool escaped = false;
  for (char c : text) {
    if (inText) {
      // A backslash escapes the next character, so \" inside a text does not end it and a bracket
      // after it is still ignored.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == '[' || c == '{') {
      // With limit 512, the 513th unclosed opening bracket returns true; the top-level object
      // counts as one level.
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// An XDG folder counts only when it is absolute; HOME counts whenever it is non-empty.
bool usableXdg(const char* xdg) { return xdg && *xdg == '/'; }
bool usableHome(const char* home) { return home && *home; }

// The home folder of the real user in the password database.
std::optional<std::string> accountHomeFolder() {
  // sysconf returns -1 when it has no suggestion, and 16384 bytes are used then.
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  // getpwuid_r reports ERANGE when the buffer is too small. The buffer doubles each time and stops
  // growing at 1 MiB, for example 16384, 32768, … up to 1048576.
  while ((rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20))
    buffer.resize(buffer.size() * 2);
  // A nonzero rc is a lookup error; rc 0 with found null means the user has no entry.
  if (rc != 0 || !found || !entry.pw_dir) return std::nullopt;
  return std::string(entry.pw_dir);
}

std::string timeStamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  // Gives yyyymmdd-hhmmss in local time, 15 characters, well within the buffer.
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}
}  // namespace

using ValueMap = std::map<std::string, std::shared_ptr<const PrefValue>>;

// State shared by the Preferences calls and the writer thread. The map, the counters and the flags
// the writer reads are guarded by mutex. path, persist and unsaved are settled before the writer
// starts.
struct Preferences::Impl {
  mutable std::mutex mutex;
  ValueMap values;

  // File persistence; empty path means in memory.
  fs::path path;
  // True only when a path was given and loading did not fail to move an unusable file aside. It
  // decides whether a writer thread exists.
  bool persist = false;
  bool unsaved = false;  // no file could be used: changes stay in memory
  std::condition_variable wake;
  std::condition_variable written;
  std::uint64_t generation = 0;           // bumped by every change
  std::uint64_t writtenGeneration = 0;    // the newest generation the file holds
  std::uint64_t failedGeneration = 0;     // the generation of the last failed write
  std::uint64_t attemptedGeneration = 0;  // the generation of the last write, failed or not
  std::uint64_t writes = 0;               // writes tried
  bool flushRequested = false;
  std::uint64_t flushGeneration = 0;  // the newest generation a flush() waits for
  bool stopping = false;
  std::thread writer;

  // Changes made within this window after the first one go into a single write.
  static constexpr auto kCoalesce = std::chrono::milliseconds(100);

  void changed() {
    // Callers hold mutex.
    ++generation;
  }

  // True while the file lags the map, including after a failed write.
  [[nodiscard]] bool pending() const { return generation != writtenGeneration; }
  // What failed is tried again for a newer change or a flush, never in a loop.
  [[nodiscard]] bool writeDue() const { return pending() && (generation != failedGeneration || flushRequested); }

  // Writer thread: waits for changes, lets them gather for kCoalesce, writes a snapshot.
  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      // A failed generation does not wake the writer again until another change or a flush
      // arrives.
      wake.wait(lock, [&] { return stopping || writeDue(); });
      if (!pending()) return;  // stopping with nothing pending
      if (!stopping && !flushRequested) {
        // Waits up to 100 ms so a burst of sets produces one write; a flush or stop cuts the wait
        // short.
        wake.wait_for(lock, kCoalesce, [&] { return stopping || flushRequested; });
      }
      ValueMap snapshot = values;  // shared values: a cheap copy of pointers
      std::uint64_t gen = generation;
      // Unlocked so reads and sets go on during file I/O. A change made meanwhile raises
      // generation past gen, and the loop writes again.
      lock.unlock();
      bool ok = writeFile(snapshot);
      lock.lock();
      ++writes;
      attemptedGeneration = gen;
      // Only the snapshot's generation is recorded, never the current one, which may be newer.
      if (ok) writtenGeneration = gen;
      else failedGeneration = gen;
      // A flush that came during this write waits for a later generation: keep it asked.
      if (gen >= flushGeneration) flushRequested = false;
      written.notify_all();
      // At quit one more try of a failed write is all: an unwritable folder must not hold it.
      if (stopping && (!ok || !pending())) return;
    }
  }

  bool writeFile(const ValueMap& snapshot) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [k, v] : snapshot) doc[k] = v->toJson();
    // One tab of indent per level. The replace handler writes invalid UTF-8 in keys or texts as
    // U+FFFD instead of throwing.
    std::string text = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    std::error_code ec;
    // An error here is not checked; it shows up as the mkostemp failure below.
    fs::create_directories(path.parent_path(), ec);
    // A name of its own, created exclusively (0600): another process writing the same file
    // at the same time has its own, so neither truncates or renames the other's bytes.
    std::string tmp = path.string() + ".tmp-XXXXXX";
    // mkostemp replaces XXXXXX in tmp itself, so tmp then holds the real name used by rename and
    // unlink.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
      log().error("Could not write preferences to " + path.string() + ": " + std::strerror(errno));
      return false;
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // errno is saved at once because close and the later calls may change it.
    int err = errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    // The rename happens only after the data is fsynced and closed, so the file holds either the
    // old contents or the whole new text.
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      log().error("Could not write preferences to " + path.string() + ": " + std::strerror(err));
      ::unlink(tmp.c_str());
      return false;
    }
    // Make the rename itself durable.
    int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure to open or fsync the folder is not reported; the write still counts as done.
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  void load() {
    std::error_code ec;
    // A missing file means an empty store and nothing is logged.
    if (!fs::exists(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    bool readOk = false;
    if (in) {
      buffer << in.rdbuf();
      // Only bad() is checked. An empty file reads as "", which the parser rejects, so the file is
      // moved aside.
      readOk = !in.bad();
    }
    nlohmann::json doc;
    std::string problem;  // empty when the file is usable
    if (!readOk) {
      problem = "unreadable";
    } else if (const std::string text = buffer.str(); nestedDeeperThan(text, kMaxNesting)) {
      problem = "nested deeper than " + std::to_string(kMaxNesting) + " levels";
    } else {
      doc = nlohmann::json::parse(text, nullptr, false);
      // Text that parses but is not an object, such as [1,2], is treated as unreadable.
      if (doc.is_discarded() || !doc.is_object()) problem = "unreadable";
    }
    if (!problem.empty()) {
      const std::string suffix = ".corrupt-" + timeStamp();
      fs::path aside = path;
      aside += suffix;
      // Never replace an earlier copy moved aside within the same second.
      for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) && n < 1000; ++n) {
        aside = path;
        aside += suffix + "-" + std::to_string(n);
      }
      // If the move fails, persist turns off so no writer starts, and the file is never written
      // over.
      fs::rename(path, aside, ec);
      if (ec) {
        log().error("Preferences file " + path.string() + " is " + problem + " and could not be moved aside: " +
                    ec.message() + "; settings will not be saved");
        persist = false;
        unsaved = true;
      } else {
        log().error("Preferences file " + path.string() + " is " + problem + "; moved aside as " + aside.string());
      }
      return;
    }
    for (const auto& [k, j] : doc.items()) {
      PrefValue v(false);
      // Top-level keys whose value fromJson refuses, such as null, are left out.
      if (PrefValue::fromJson(j, v)) values.emplace(k, std::make_shared<const PrefValue>(std::move(v)));
    }
  }
};

Preferences::Preferences(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// An in-memory store has no writer thread to stop.
Preferences::~Preferences() {
  if (!impl_->persist) return;
  {
    std::lock_guard lock(impl_->mutex);
    // Setting stopping wakes the writer, which writes anything pending once more and then returns;
    // join waits for that.
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (impl_->writer.joinable()) impl_->writer.join();
}

std::unique_ptr<Preferences> Preferences::inMemory() {
  return std::unique_ptr<Preferences>(new Preferences(std::make_unique<Impl>()));
}

std::unique_ptr<Preferences> Preferences::openFile(fs::path path) {
  auto impl = std::make_unique<Impl>();
  // No file is used. unsaved makes flush() return false.
  if (path.empty()) {
    log().error("No preferences file: settings are kept in memory and will not be saved");
    impl->unsaved = true;
    return std::unique_ptr<Preferences>(new Preferences(std::move(impl)));
  }
  impl->path = std::move(path);
  impl->persist = true;
  impl->load();
  auto prefs = std::unique_ptr<Preferences>(new Preferences(std::move(impl)));
  // load may have turned persist off, and then no writer is started.
  if (prefs->impl_->persist) {
    Impl* raw = prefs->impl_.get();
    // The raw pointer stays valid because the destructor joins the thread before impl_ is
    // destroyed.
    raw->writer = std::thread([raw] { raw->run(); });
  }
  return prefs;
}

fs::path Preferences::defaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // The password database is consulted only when neither environment variable is usable.
  if (usableXdg(xdg) || usableHome(home)) return defaultPathFrom(xdg, home, nullptr);
  const std::optional<std::string> account = accountHomeFolder();
  return defaultPathFrom(xdg, home, account ? account->c_str() : nullptr);
}

fs::path Preferences::defaultPathFrom(const char* xdg, const char* home, const char* accountHome) {
  fs::path base;
  // Order: absolute XDG_CONFIG_HOME, then non-empty HOME, then an absolute account home folder.
  if (usableXdg(xdg)) base = xdg;
  else if (usableHome(home)) base = fs::path(home) / ".config";
  else if (accountHome && *accountHome == '/') base = fs::path(accountHome) / ".config";
  if (base.empty()) {
    log().error("No home folder: HOME is not set and the user's account names none; preferences will not be saved");
    return {};
  }
  return base / "cuewright" / "preferences.json";
}

std::shared_ptr<const PrefValue> Preferences::object(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
  // The shared pointer keeps the value alive after the lock is released, even if set or remove
  // replaces the entry meanwhile.
  return it == impl_->values.end() ? nullptr : it->second;
}

std::vector<std::string> Preferences::keys() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> out;
  for (const auto& [k, v] : impl_->values) out.push_back(k);
  return out;
}

std::optional<double> Preferences::doubleValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  // A stored NaN or infinity reads as absent.
  if (auto d = v->as<double>()) return std::isfinite(*d) ? std::optional<double>(*d) : std::nullopt;
  if (auto i = v->as<std::int64_t>()) {
    double d;
    // An integer such as 2^53+1 has no exact double and reads as absent.
    if (exactDouble(*i, d)) return d;
  }
  return std::nullopt;
}

std::optional<bool> Preferences::boolValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (auto b = v->as<bool>()) return *b;
  if (auto i = v->as<std::int64_t>()) {
    // Any other integer, such as 2, reads as absent rather than true.
    if (*i == 0 || *i == 1) return *i == 1;
  }
  if (auto d = v->as<double>()) {
    if (*d == 0.0 || *d == 1.0) return *d == 1.0;
  }
  return std::nullopt;
}

bool Preferences::looseBoolValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return false;
  if (auto b = v->as<bool>()) return *b;
  if (auto i = v->as<std::int64_t>()) return *i != 0;
  if (auto d = v->as<double>()) return *d != 0.0;
  if (auto s = v->as<std::string>()) {
    std::size_t p = 0;
    while (p < s->size() && ((*s)[p] == ' ' || (*s)[p] == '\t')) ++p;
    // For example, "  -000" ends after the zeros and gives false; "0.5" stops at '.' and gives
    // false; "007" reaches '7' and gives true.
    if (p < s->size() && ((*s)[p] == '+' || (*s)[p] == '-')) ++p;
    while (p < s->size() && (*s)[p] == '0') ++p;
    if (p == s->size()) return false;
    const char c = (*s)[p];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
  }
  return false;
}

std::optional<std::string> Preferences::stringValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (auto s = v->as<std::string>()) return *s;
  // A Boolean becomes "1" or "0".
  if (auto b = v->as<bool>()) return std::string(*b ? "1" : "0");
  if (auto i = v->as<std::int64_t>()) return std::to_string(*i);
  if (auto d = v->as<double>()) {
    if (!std::isfinite(*d)) return std::nullopt;
    // A double gives its shortest round-trip text, for example 0.5 gives "0.5".
    return numberText(*d);
  }
  return std::nullopt;
}

std::optional<std::int64_t> Preferences::integerValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (auto i = v->as<std::int64_t>()) return *i;
  if (auto b = v->as<bool>()) return *b ? 1 : 0;
  if (auto d = v->as<double>()) {
    // The range is checked before the cast. The cast truncates toward zero, so -2.7 gives -2.
    if (!std::isfinite(*d) || *d >= 9223372036854775808.0 || *d < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(*d);
  }
  if (auto s = v->as<std::string>()) {
    std::int64_t out = 0;
    const char* b = s->data();
    const char* e = b + s->size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    // from_chars rejects a leading '+', so it is skipped here; it still reads a leading '-'
    // itself.
    if (b < e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    // Only the start is checked, so trailing characters are allowed: "12abc" gives 12. Overflow
    // gives an error code and reads as absent.
    if (ec == std::errc() && p != b) return out;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<PrefValue::Array> Preferences::arrayValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (auto a = v->as<PrefValue::Array>()) return *a;
  return std::nullopt;
}

std::optional<std::vector<std::string>> Preferences::stringArrayValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  auto a = v->as<PrefValue::Array>();
  if (!a) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(a->size());
  for (const auto& e : *a) {
    auto s = e.as<std::string>();
    // A single element that is not text makes the whole value absent.
    if (!s) return std::nullopt;
    out.push_back(*s);
  }
  return out;
}

void Preferences::set(const std::string& key, PrefValue value) {
  // Allocated before taking the lock, to keep the locked section short.
  auto shared = std::make_shared<const PrefValue>(std::move(value));
  {
    std::lock_guard lock(impl_->mutex);
    impl_->values[key] = std::move(shared);
    impl_->changed();
  }
  // The notification comes after the lock is released, so the woken writer does not block on it at
  // once.
  if (impl_->persist) impl_->wake.notify_one();
}

void Preferences::setStringArray(const std::string& key, const std::vector<std::string>& v) {
  PrefValue::Array a;
  a.reserve(v.size());
  for (const auto& s : v) a.emplace_back(s);
  set(key, PrefValue(std::move(a)));
}

void Preferences::remove(const std::string& key) {
  std::shared_ptr<const PrefValue> old;  // released outside the lock
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    // Removing a key that is absent changes no generation and triggers no write.
    if (it == impl_->values.end()) return;
    old = std::move(it->second);
    impl_->values.erase(it);
    impl_->changed();
  }
  if (impl_->persist) impl_->wake.notify_one();
}

bool Preferences::flush() {
  // An in-memory store succeeds unless it was opened without a file path.
  if (!impl_->persist) return !impl_->unsaved;
  std::unique_lock lock(impl_->mutex);
  const std::uint64_t target = impl_->generation;
  // Everything up to target is already in the file.
  if (impl_->writtenGeneration >= target) return true;
  // Wait for the file to hold target, or for a write of target that ends after this call
  // and fails: one try per flush, however long the folder stays unwritable.
  const std::uint64_t triesBefore = impl_->writes;
  impl_->flushRequested = true;
  // max keeps a newer target set by another pending flush from being lowered.
  impl_->flushGeneration = std::max(impl_->flushGeneration, target);
  impl_->wake.notify_all();
  // Waits until target is written, or until a write started after this call covers target and
  // ends.
  impl_->written.wait(lock, [&] {
    return impl_->writtenGeneration >= target ||
           (impl_->writes != triesBefore && impl_->attemptedGeneration >= target);
  });
  // False when that write failed.
  return impl_->writtenGeneration >= target;
}

std::uint64_t Preferences::writeCount() const {
  std::lock_guard lock(impl_->mutex);
  // Read under the lock because the writer increments it.
  return impl_->writes;
}

}  // namespace cw
