// Preferences: the user's settings as typed values under text keys.
// Reads and writes are immediate in memory. A file-backed store replaces its JSON file
// atomically on a writer thread of its own, coalescing the writes of 100 ms: each write
// creates a temporary file of its own in the same folder ("<name>.tmp-XXXXXX", exclusively),
// fsyncs it and renames it over the file, so writers in several processes never mix their
// bytes. flush() and destruction write what is pending. A failed write is logged and tried
// again at the next change, flush() or destruction, never in a loop. A file that cannot be
// read or parsed, or that nests deeper than kMaxNesting levels, is moved aside as
// "<name>.corrupt-<time>" ("-2", "-3", ... appended when an earlier copy holds that name)
// and logged, never overwritten.
//
//   auto prefs = Preferences::openFile(Preferences::defaultPath());
//   prefs->setDouble("cw.speed", 20);
//   double speed = prefs->doubleValue("cw.speed").value_or(20);
//
// Reads and writes: main thread (they lock briefly, so other threads are safe too). The
// file write never runs on the caller's thread, except in flush(), which blocks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PrefValue.h"

namespace cw {

class Preferences {
 public:
  // Levels of arrays and objects a file may nest, the top object included.
  static constexpr int kMaxNesting = 512;

  static std::unique_ptr<Preferences> inMemory();
  // Loads the file now (moving an unreadable one aside) and persists every change to it.
  // An empty path (no home folder) keeps the settings in memory: logged, and flush()
  // reports them unsaved.
  static std::unique_ptr<Preferences> openFile(std::filesystem::path path);
  // $XDG_CONFIG_HOME/cuewright/preferences.json, else ~/.config/cuewright/preferences.json
  // with ~ from $HOME, else the account's home folder in the password database. Empty, and
  // logged, when there is none: a folder that other users share is never used instead.
  // Main thread; the password lookup may block briefly.
  static std::filesystem::path defaultPath();
  // The same from given values, any of them null: an XDG or account folder counts only when
  // absolute, $HOME when not empty.
  static std::filesystem::path defaultPathFrom(const char* xdgConfigHome, const char* home, const char* accountHome);

  virtual ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // The stored object, or null when absent.
  [[nodiscard]] std::shared_ptr<const PrefValue> object(const std::string& key) const;
  [[nodiscard]] bool contains(const std::string& key) const { return object(key) != nullptr; }
  [[nodiscard]] std::vector<std::string> keys() const;

  // Typed reads; a key holding another type reads as absent.
  // A number that converts exactly to a finite double.
  [[nodiscard]] std::optional<double> doubleValue(const std::string& key) const;
  // A Boolean, or a number equal to 0 or 1.
  [[nodiscard]] std::optional<bool> boolValue(const std::string& key) const;
  // Any stored value as a flag, as the macOS store's boolForKey: reads it: absent false; a
  // Boolean as it is; a number true unless 0; a text true when its first character after
  // blanks, one sign and leading zeros is Y, y, T, t or a digit 1-9; anything else false.
  [[nodiscard]] bool looseBoolValue(const std::string& key) const;
  // A text unchanged, or a number as its decimal text (a Boolean as "1" or "0").
  [[nodiscard]] std::optional<std::string> stringValue(const std::string& key) const;
  // An integer; a finite double in range truncated; a Boolean as 0 or 1; a text holding a
  // decimal integer.
  [[nodiscard]] std::optional<std::int64_t> integerValue(const std::string& key) const;
  // An array; absent when the value is no array.
  [[nodiscard]] std::optional<PrefValue::Array> arrayValue(const std::string& key) const;
  // An array of texts only; absent otherwise.
  [[nodiscard]] std::optional<std::vector<std::string>> stringArrayValue(const std::string& key) const;

  void set(const std::string& key, PrefValue value);
  void setBool(const std::string& key, bool v) { set(key, PrefValue(v)); }
  void setDouble(const std::string& key, double v) { set(key, PrefValue(v)); }
  void setInteger(const std::string& key, std::int64_t v) { set(key, PrefValue(v)); }
  void setString(const std::string& key, std::string v) { set(key, PrefValue(std::move(v))); }
  void setStringArray(const std::string& key, const std::vector<std::string>& v);
  void remove(const std::string& key);

  // Blocks until every change made before the call is in the file (no-op in memory), trying
  // a failed write once more. Returns false when the file does not hold them.
  bool flush();

  // Number of file writes tried so far, failed ones included (tests and benchmarks).
  [[nodiscard]] std::uint64_t writeCount() const;

 protected:
  struct Impl;
  explicit Preferences(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
