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
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Log.h"

namespace cw {
namespace fs = std::filesystem;

namespace {
const Logger& log() {
  static const Logger logger(kAppLogSubsystem, "Preferences");
  return logger;
}

// An int64 that a double holds exactly.
bool exactDouble(std::int64_t i, double& out) {
  double d = static_cast<double>(i);
  if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return false;
  if (static_cast<std::int64_t>(d) != i) return false;
  out = d;
  return true;
}

std::string numberText(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}


std::string timeStamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}
}  // namespace

using ValueMap = std::map<std::string, std::shared_ptr<const PrefValue>>;

struct Preferences::Impl {
  mutable std::mutex mutex;
  ValueMap values;

  // File persistence; empty path means in memory.
  fs::path path;
  bool persist = false;
  std::condition_variable wake;
  std::condition_variable written;
  std::uint64_t generation = 0;       // bumped by every change
  std::uint64_t writtenGeneration = 0;
  std::uint64_t writes = 0;
  bool flushRequested = false;
  std::uint64_t flushGeneration = 0;  // the newest generation a flush() waits for
  bool stopping = false;
  bool lastWriteFailed = false;
  std::thread writer;

  static constexpr auto kCoalesce = std::chrono::milliseconds(100);

  void changed() {
    ++generation;
  }

  // Writer thread: waits for changes, lets them gather for kCoalesce, writes a snapshot.
  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || generation != writtenGeneration; });
      if (generation == writtenGeneration) return;  // stopping with nothing pending
      if (!stopping && !flushRequested) {
        wake.wait_for(lock, kCoalesce, [&] { return stopping || flushRequested; });
      }
      ValueMap snapshot = values;  // shared values: a cheap copy of pointers
      std::uint64_t gen = generation;
      lock.unlock();
      bool ok = writeFile(snapshot);
      lock.lock();
      ++writes;
      lastWriteFailed = !ok;
      // A failed write is reported, not retried in a loop: the next change or flush retries.
      writtenGeneration = gen;
      // A flush that came during this write waits for a later generation: keep it asked.
      if (writtenGeneration >= flushGeneration) flushRequested = false;
      written.notify_all();
      if (stopping && generation == writtenGeneration) return;
    }
  }

  bool writeFile(const ValueMap& snapshot) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [k, v] : snapshot) doc[k] = v->toJson();
    std::string text = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fs::path tmp = path;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      log().error("Could not write preferences to " + tmp.string() + ": " + std::strerror(errno));
      return false;
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
      if (ok) err = errno;
      log().error("Could not write preferences to " + path.string() + ": " + std::strerror(err));
      ::unlink(tmp.c_str());
      return false;
    }
    // Make the rename itself durable.
    int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  void load() {
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    bool readOk = false;
    if (in) {
      buffer << in.rdbuf();
      readOk = !in.bad();
    }
    nlohmann::json doc;
    if (readOk) {
      doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    }
    if (!readOk || doc.is_discarded() || !doc.is_object()) {
      const std::string suffix = ".corrupt-" + timeStamp();
      fs::path aside = path;
      aside += suffix;
      // Never replace an earlier copy moved aside within the same second.
      for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) && n < 1000; ++n) {
        aside = path;
        aside += suffix + "-" + std::to_string(n);
      }
      fs::rename(path, aside, ec);
      if (ec) {
        log().error("Preferences file " + path.string() + " is unreadable and could not be moved aside: " +
                    ec.message() + "; settings will not be saved");
        persist = false;
      } else {
        log().error("Preferences file " + path.string() + " is unreadable; moved aside as " + aside.string());
      }
      return;
    }
    for (const auto& [k, j] : doc.items()) {
      PrefValue v(false);
      if (PrefValue::fromJson(j, v)) values.emplace(k, std::make_shared<const PrefValue>(std::move(v)));
    }
  }
};

Preferences::Preferences(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Preferences::~Preferences() {
  if (!impl_->persist) return;
  {
    std::lock_guard lock(impl_->mutex);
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
  impl->path = std::move(path);
  impl->persist = true;
  impl->load();
  auto prefs = std::unique_ptr<Preferences>(new Preferences(std::move(impl)));
  if (prefs->impl_->persist) {
    Impl* raw = prefs->impl_.get();
    raw->writer = std::thread([raw] { raw->run(); });
  }
  return prefs;
}

fs::path Preferences::defaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".config";
  else base = "/tmp";
  return base / "cuewright" / "preferences.json";
}

std::shared_ptr<const PrefValue> Preferences::object(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->values.find(key);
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
  if (auto d = v->as<double>()) return std::isfinite(*d) ? std::optional<double>(*d) : std::nullopt;
  if (auto i = v->as<std::int64_t>()) {
    double d;
    if (exactDouble(*i, d)) return d;
  }
  return std::nullopt;
}

std::optional<bool> Preferences::boolValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (auto b = v->as<bool>()) return *b;
  if (auto i = v->as<std::int64_t>()) {
    if (*i == 0 || *i == 1) return *i == 1;
  }
  if (auto d = v->as<double>()) {
    if (*d == 0.0 || *d == 1.0) return *d == 1.0;
  }
  return std::nullopt;
}

std::optional<std::string> Preferences::stringValue(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (auto s = v->as<std::string>()) return *s;
  if (auto b = v->as<bool>()) return std::string(*b ? "1" : "0");
  if (auto i = v->as<std::int64_t>()) return std::to_string(*i);
  if (auto d = v->as<double>()) {
    if (!std::isfinite(*d)) return std::nullopt;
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
    if (!std::isfinite(*d) || *d >= 9223372036854775808.0 || *d < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(*d);
  }
  if (auto s = v->as<std::string>()) {
    std::int64_t out = 0;
    const char* b = s->data();
    const char* e = b + s->size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    if (b < e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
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
    if (!s) return std::nullopt;
    out.push_back(*s);
  }
  return out;
}

void Preferences::set(const std::string& key, PrefValue value) {
  auto shared = std::make_shared<const PrefValue>(std::move(value));
  {
    std::lock_guard lock(impl_->mutex);
    impl_->values[key] = std::move(shared);
    impl_->changed();
  }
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
    if (it == impl_->values.end()) return;
    old = std::move(it->second);
    impl_->values.erase(it);
    impl_->changed();
  }
  if (impl_->persist) impl_->wake.notify_one();
}

bool Preferences::flush() {
  if (!impl_->persist) return true;
  std::unique_lock lock(impl_->mutex);
  std::uint64_t target = impl_->generation;
  if (impl_->writtenGeneration >= target) return !impl_->lastWriteFailed;
  impl_->flushRequested = true;
  impl_->flushGeneration = std::max(impl_->flushGeneration, target);
  impl_->wake.notify_all();
  impl_->written.wait(lock, [&] { return impl_->writtenGeneration >= target; });
  return !impl_->lastWriteFailed;
}

std::uint64_t Preferences::writeCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->writes;
}

}  // namespace cw
