/*
 * Tests for the Preferences store, in two halves: typed reads, flags, keys and default-path rules
 * on in-memory stores, then the JSON file behind a store opened with openFile. Most tests are
 * tables of cases run under SCOPED_TRACE, so a failure names its case. The PreferencesFile fixture
 * gives each test a fresh temporary folder and a path in it, and BlockedFolder adds a plain file
 * where the preferences folder should be until unblock removes it. ScopedLogCapture collects the
 * log records a call makes, so tests can count the errors logged by opening, flushing or
 * destroying a store. File tests often close a store in an inner scope and reopen the path,
 * checking only what reached the disk.
 */
#include "platform/foundation/Preferences.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using Array = PrefValue::Array;
using Dictionary = PrefValue::Dictionary;

// Non-finite doubles: the typed reads report them absent, and writing the file drops them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Typed reads ----------------------------------------------------------------------

TEST(Preferences, TypedReadRules) {
  // Each optional holds the expected result of one typed read of the stored value; nullopt means
  // that read reports the value absent.
  struct Case {
    const char* name;
    PrefValue stored;
    std::optional<double> asDouble;
    std::optional<bool> asBool;
    std::optional<std::string> asString;
    std::optional<std::int64_t> asInteger;
  };
  // 2^53+1 = 9007199254740993 lies between two doubles 2 apart, so a conversion would round it to
  // 9007199254740992; the table expects doubleValue to refuse it rather than round, and the same
  // holds for int64 max.
  const std::int64_t big = (std::int64_t{1} << 53) + 1;  // no double holds it exactly
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // Worked rules from the rows: doubles truncate toward zero for integerValue (1.5 gives 1, -2.9
  // gives -2); 1e19 exceeds int64 max (about 9.22e18) so it has no integer, while -2^63 equals
  // int64 min exactly and is accepted; only the numbers 0 and 1 read as bools, so 2 and 1.5 give
  // none; text " -42" reads as -42 despite the leading blank.
  const std::vector<Case> cases{
      {"int 12", 12, 12.0, std::nullopt, "12", 12},
      {"int 0", 0, 0.0, false, "0", 0},
      {"int 1", 1, 1.0, true, "1", 1},
      {"int 2", 2, 2.0, std::nullopt, "2", 2},
      {"int -7", -7, -7.0, std::nullopt, "-7", -7},
      {"int 2^53+1", big, std::nullopt, std::nullopt, "9007199254740993", big},
      {"int max", max, std::nullopt, std::nullopt, "9223372036854775807", max},
      {"int 2^53", std::int64_t{1} << 53, 9007199254740992.0, std::nullopt, "9007199254740992", std::int64_t{1} << 53},
      {"double 1.5", 1.5, 1.5, std::nullopt, "1.5", 1},
      {"double 2.0", 2.0, 2.0, std::nullopt, "2", 2},
      {"double 0.0", 0.0, 0.0, false, "0", 0},
      {"double 1.0", 1.0, 1.0, true, "1", 1},
      {"double -2.9", -2.9, -2.9, std::nullopt, "-2.9", -2},
      {"double 0.1", 0.1, 0.1, std::nullopt, "0.1", 0},
      {"double 1e19", 1e19, 1e19, std::nullopt, "1e+19", std::nullopt},
      {"double -2^63", -9223372036854775808.0, -9223372036854775808.0, std::nullopt, "-9223372036854775808",
       std::numeric_limits<std::int64_t>::min()},
      {"double NaN", kNaN, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"double inf", kInf, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"double -inf", -kInf, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"bool true", true, std::nullopt, true, "1", 1},
      {"bool false", false, std::nullopt, false, "0", 0},
      {"text", "hello", std::nullopt, std::nullopt, "hello", std::nullopt},
      {"text 42", "42", std::nullopt, std::nullopt, "42", 42},
      {"text -42", " -42", std::nullopt, std::nullopt, " -42", -42},
      {"text 1", "1", std::nullopt, std::nullopt, "1", 1},
      {"text empty", "", std::nullopt, std::nullopt, "", std::nullopt},
      {"text past int64", "99999999999999999999", std::nullopt, std::nullopt, "99999999999999999999", std::nullopt},
      {"array", Array{"a"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"dictionary", Dictionary{{"a", 1}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"data", PrefValue::Data{{1, 2}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"date", PrefValue::Date{1700000000.0}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  // One store for all rows: each set replaces the previous row's value under "k", so every row
  // reads only its own value.
  auto prefs = Preferences::inMemory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs->set("k", c.stored);
    EXPECT_EQ(prefs->doubleValue("k"), c.asDouble);
    EXPECT_EQ(prefs->boolValue("k"), c.asBool);
    EXPECT_EQ(prefs->stringValue("k"), c.asString);
    EXPECT_EQ(prefs->integerValue("k"), c.asInteger);
  }
}

// The reading of a flag that the macOS store's boolForKey: gives: any number other than 0
// is true, and so is a text whose first significant character is Y, T or a digit 1-9.
TEST(Preferences, LooseBoolValueReadsAnyStoredValueAsAFlag) {
  // A nullopt stored value means the key is never set, which tests the absent case.
  struct Case {
    const char* name;
    std::optional<PrefValue> stored;
    bool expected;
  };
  // Texts are judged by their first non-blank character after any sign: "+0002" is true, while
  // "000", "-0", "0.5" and "+-1" are false because no digit 1-9 or Y/T comes first.
  const std::vector<Case> cases{
      {"absent", std::nullopt, false},
      {"true", true, true},
      {"false", false, false},
      {"int 0", 0, false},
      {"int 1", 1, true},
      {"int 2", 2, true},
      {"int -1", -1, true},
      {"double 0.0", 0.0, false},
      {"double 0.5", 0.5, true},
      {"double -2.0", -2.0, true},
      {"text YES", "YES", true},
      {"text yes", "yes", true},
      {"text Y", "Y", true},
      {"text true", "true", true},
      {"text TRUE", "TRUE", true},
      {"text 1", "1", true},
      {"text 7", "7", true},
      {"text -3", "-3", true},
      {"text +0002", "+0002", true},
      {"text with leading blanks", " \tYES", true},
      {"text NO", "NO", false},
      {"text no", "no", false},
      {"text false", "false", false},
      {"text 0", "0", false},
      {"text 000", "000", false},
      {"text 0.5", "0.5", false},
      {"text -0", "-0", false},
      {"text +-1", "+-1", false},
      {"text empty", "", false},
      {"text blank", "  ", false},
      {"text x", "x", false},
      {"array", Array{1}, false},
      {"dictionary", Dictionary{{"a", 1}}, false},
      {"data", PrefValue::Data{{1}}, false},
      {"date", PrefValue::Date{1.0}, false},
  };
  // A fresh store per row, since the absent row needs a key no earlier row has set.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto prefs = Preferences::inMemory();
    if (c.stored) prefs->set("k", *c.stored);
    EXPECT_EQ(prefs->looseBoolValue("k"), c.expected);
  }
}

// Every typed read and object of a missing key must report absence, never a default such as 0 or
// false.
TEST(Preferences, AbsentKeysReadAsAbsent) {
  auto prefs = Preferences::inMemory();
  EXPECT_EQ(prefs->object("missing"), nullptr);
  EXPECT_FALSE(prefs->contains("missing"));
  EXPECT_FALSE(prefs->doubleValue("missing"));
  EXPECT_FALSE(prefs->boolValue("missing"));
  EXPECT_FALSE(prefs->stringValue("missing"));
  EXPECT_FALSE(prefs->integerValue("missing"));
  EXPECT_FALSE(prefs->arrayValue("missing"));
  EXPECT_FALSE(prefs->stringArrayValue("missing"));
}

TEST(Preferences, StringArrayValueTakesOnlyArraysOfTexts) {
  struct Case {
    const char* name;
    PrefValue stored;
    std::optional<std::vector<std::string>> expected;
  };
  // One element that is not text rejects the whole array, including a nested array of texts; an
  // empty array gives an empty vector, not absence.
  const std::vector<Case> cases{
      {"texts", Array{"Helvetica Neue", "Menlo"}, std::vector<std::string>{"Helvetica Neue", "Menlo"}},
      {"empty", Array{}, std::vector<std::string>{}},
      {"a number inside", Array{"a", 1}, std::nullopt},
      {"a nested array", Array{"a", Array{"b"}}, std::nullopt},
      {"a text", "a", std::nullopt},
      {"a number", 3, std::nullopt},
  };
  auto prefs = Preferences::inMemory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs->set("k", c.stored);
    EXPECT_EQ(prefs->stringArrayValue("k"), c.expected);
  }
  // setStringArray stores a plain Array of texts, so both arrayValue and stringArrayValue can read
  // it back.
  prefs->setStringArray("fonts", {"x", "y"});
  EXPECT_EQ(prefs->stringArrayValue("fonts"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(prefs->arrayValue("fonts"), (Array{"x", "y"}));
  // After the table's last row "k" holds the number 3, so arrayValue must report it absent.
  EXPECT_FALSE(prefs->arrayValue("k"));
}

TEST(Preferences, SetReplacesRemoveDeletesKeysAreSorted) {
  auto prefs = Preferences::inMemory();
  prefs->setDouble("cw.speed", 20);
  prefs->setBool("cw.notchMode", true);
  prefs->setString("cw.fontName", "Menlo");
  prefs->setInteger("cw.selectedDisplayID", 7);
  // keys() comes back sorted by byte order, not in the order the keys were set.
  EXPECT_EQ(prefs->keys(),
            (std::vector<std::string>{"cw.fontName", "cw.notchMode", "cw.selectedDisplayID", "cw.speed"}));

  prefs->setString("cw.speed", "fast");  // another type replaces the value
  EXPECT_FALSE(prefs->doubleValue("cw.speed"));
  EXPECT_EQ(prefs->stringValue("cw.speed"), "fast");
  EXPECT_EQ(*prefs->object("cw.speed"), PrefValue("fast"));

  prefs->remove("cw.speed");
  prefs->remove("cw.never");
  EXPECT_FALSE(prefs->contains("cw.speed"));
  EXPECT_EQ(prefs->keys().size(), 3u);
  // An in-memory store has no file, so flush succeeds without counting a write.
  EXPECT_TRUE(prefs->flush());  // in memory: nothing to do
  EXPECT_EQ(prefs->writeCount(), 0u);
}

// A value read with object must keep the contents it had when read, even after the key is replaced
// and then removed.
TEST(Preferences, ObjectsReadEarlierStayValidAfterChanges) {
  auto prefs = Preferences::inMemory();
  prefs->setString("k", "old");
  auto held = prefs->object("k");
  prefs->setString("k", "new");
  prefs->remove("k");
  EXPECT_EQ(*held, PrefValue("old"));
}

TEST(Preferences, DefaultPathFollowsXdgConfigHome) {
  // setenv and unsetenv change the whole test process, so both variables are saved here and
  // restored at the end; only EXPECT checks sit in between, so the restore always runs.
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  const char* oldHome = std::getenv("HOME");
  const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

  ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  ::setenv("HOME", "/home/presenter", 1);
  // An absolute XDG_CONFIG_HOME gives the folder directly, with cuewright/preferences.json under
  // it.
  EXPECT_EQ(Preferences::defaultPath(), fs::path("/xdg/config/cuewright/preferences.json"));
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  // A relative XDG_CONFIG_HOME is ignored and HOME/.config is used instead.
  EXPECT_EQ(Preferences::defaultPath(), fs::path("/home/presenter/.config/cuewright/preferences.json"));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Preferences::defaultPath(), fs::path("/home/presenter/.config/cuewright/preferences.json"));

  if (savedXdg) ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
  if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
  else ::unsetenv("HOME");
}

TEST(Preferences, DefaultPathWithoutHomeIsInTheAccountsHomeFolder) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  const char* oldHome = std::getenv("HOME");
  const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

  // getpwuid_r fills the entry from the caller's buffer; found stays null when the user has no
  // account entry.
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // These ASSERTs run before the environment is touched, so an early return leaves it unchanged.
  ASSERT_EQ(::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found), 0);
  ASSERT_NE(found, nullptr) << "this test needs an account entry for the user";
  const fs::path expected = fs::path(entry.pw_dir) / ".config" / "cuewright" / "preferences.json";

  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  // With neither variable set, the account's home folder from the user database is used.
  EXPECT_EQ(Preferences::defaultPath(), expected);
  ::setenv("HOME", "", 1);
  // An empty HOME counts as unset and falls back to the same account folder.
  EXPECT_EQ(Preferences::defaultPath(), expected);

  if (savedXdg) ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
  if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
  else ::unsetenv("HOME");
}

// defaultPathFrom takes the three sources directly, so these cases run without changing the
// environment; a null pointer stands for an unset value.
TEST(Preferences, DefaultPathIsRefusedWithoutAnyHomeFolder) {
  struct Case {
    const char* name;
    const char* xdg;
    const char* home;
    const char* accountHome;
    fs::path expected;
  };
  // Order of choice: an absolute XDG folder, then a non-empty HOME, then an absolute account
  // folder; when none qualifies the result is an empty path, and a relative account folder is
  // refused too.
  const std::vector<Case> cases{
      {"XDG_CONFIG_HOME", "/xdg", "/home/env", "/home/account", "/xdg/cuewright/preferences.json"},
      {"HOME", nullptr, "/home/env", "/home/account", "/home/env/.config/cuewright/preferences.json"},
      {"the account", "relative", "", "/home/account", "/home/account/.config/cuewright/preferences.json"},
      {"nothing", nullptr, nullptr, nullptr, fs::path()},
      {"empty texts", "", "", "", fs::path()},
      {"a relative account folder", nullptr, nullptr, "home", fs::path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture per case, so the record count covers only this one call: exactly one error in
    // category Preferences on refusal, none otherwise.
    ScopedLogCapture capture;
    EXPECT_EQ(Preferences::defaultPathFrom(c.xdg, c.home, c.accountHome), c.expected);
    const auto records = capture.sink().records();
    if (c.expected.empty()) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].level, LogLevel::error);
      EXPECT_EQ(records[0].category, "Preferences");
    } else {
      EXPECT_TRUE(records.empty());
    }
  }
}

TEST(Preferences, AStoreWithoutAFileKeepsChangesInMemoryAndReportsThemUnsaved) {
  ScopedLogCapture capture;
  // An empty path, as returned when no home folder exists, logs one error at open yet still gives
  // a working store.
  auto prefs = Preferences::openFile(fs::path());
  ASSERT_EQ(capture.sink().records().size(), 1u);
  EXPECT_EQ(capture.sink().records()[0].level, LogLevel::error);
  prefs->setInteger("n", 1);
  EXPECT_EQ(prefs->integerValue("n"), 1);
  // flush reports false because no file can hold the change, and no write is counted.
  EXPECT_FALSE(prefs->flush()) << "nothing is saved";
  EXPECT_EQ(prefs->writeCount(), 0u);
}

// ---- The JSON file --------------------------------------------------------------------

struct PreferencesFile : ::testing::Test {
  // dir is declared before path, so it is already built when path is made from its folder.
  TempDir dir;
  fs::path path = dir.path() / "preferences.json";
};

TEST_F(PreferencesFile, EveryTypeRoundTripsThroughTheFile) {
  // Bytes 0 to 255, each once, so the data encoding is checked for every byte value.
  std::vector<std::uint8_t> allBytes(256);
  for (int i = 0; i < 256; ++i) allBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // Edge values: int64 min and max, the smallest subnormal 5e-324, the largest finite double, 1/3
  // which needs every digit to round-trip, text with escapes and an embedded NUL, an empty
  // dictionary key, and data and dates nested inside arrays and dictionaries.
  const std::vector<std::pair<std::string, PrefValue>> values{
      {"bool.true", true},
      {"bool.false", false},
      {"int", 42},
      {"int.negative", -9},
      {"int.min", std::numeric_limits<std::int64_t>::min()},
      {"int.max", std::numeric_limits<std::int64_t>::max()},
      {"double", 20.5},
      {"double.two", 2.0},
      {"double.zero", 0.0},
      {"double.tiny", 5e-324},
      {"double.huge", 1.7976931348623157e308},
      {"double.third", 1.0 / 3.0},
      {"text", "Gr\u00fc\u00dfe \u2014 \u65e5\u672c\u8a9e \U0001F3AC \"quoted\" \\ \t\n"},
      {"text.empty", ""},
      {"text.nul", std::string("a\0b", 3)},
      {"array", Array{1, 2.5, "x", true, Array{}, Dictionary{}}},
      {"array.empty", Array{}},
      {"dictionary", Dictionary{{"nested", Dictionary{{"deep", Array{"y", 3}}}}, {"n", 1.25}, {"", "empty key"}}},
      {"dictionary.empty", Dictionary{}},
      {"data", PrefValue::Data{allBytes}},
      {"data.empty", PrefValue::Data{}},
      {"date", PrefValue::Date{1700000000.25}},
      {"date.before1970", PrefValue::Date{-86400.5}},
      {"mixed", Array{PrefValue::Data{{0xFF}}, PrefValue::Date{1.0}, Dictionary{{"d", PrefValue::Data{{1}}}}}},
      {"key with \u00e9 and spaces", 1},
  };
  {
    // The inner scope ends this store before the file is reopened.
    auto prefs = Preferences::openFile(path);
    for (const auto& [k, v] : values) prefs->set(k, v);
    ASSERT_TRUE(prefs->flush());
  }
  auto reopened = Preferences::openFile(path);
  // Equal counts mean reopening added no keys beyond those written.
  EXPECT_EQ(reopened->keys().size(), values.size());
  for (const auto& [k, v] : values) {
    SCOPED_TRACE(k);
    auto got = reopened->object(k);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, v);
  }
  // JSON writes 2.0 as a number without a fraction; it must still come back typed as a double, not
  // an integer.
  ASSERT_NE(reopened->object("double.two")->as<double>(), nullptr);  // 2.0 stays a double
  ASSERT_NE(reopened->object("int")->as<std::int64_t>(), nullptr);
}

// Saving drops non-finite values: top-level keys vanish, a date of inf vanishes, an array holding
// one NaN vanishes entirely, and a dictionary loses only its bad entry, so {bad: inf, good: 1.0}
// reads back as {good: 1.0}.
TEST_F(PreferencesFile, NonFiniteNumbersReadBackAbsent) {
  {
    auto prefs = Preferences::openFile(path);
    prefs->setDouble("nan", kNaN);
    prefs->setDouble("inf", kInf);
    prefs->setDouble("-inf", -kInf);
    prefs->set("date.inf", PrefValue::Date{kInf});
    prefs->set("array", Array{1.0, kNaN});
    prefs->set("dictionary", Dictionary{{"bad", kInf}, {"good", 1.0}});
    prefs->setDouble("finite", 3.5);
    // In memory the non-finite numbers are already absent to typed reads.
    EXPECT_FALSE(prefs->doubleValue("nan"));
    ASSERT_TRUE(prefs->flush());
  }
  auto reopened = Preferences::openFile(path);
  for (const char* k : {"nan", "inf", "-inf", "date.inf", "array"}) EXPECT_FALSE(reopened->contains(k)) << k;
  EXPECT_EQ(*reopened->object("dictionary"), PrefValue(Dictionary{{"good", 1.0}}));
  EXPECT_EQ(reopened->doubleValue("finite"), 3.5);
}

TEST_F(PreferencesFile, ChangesAreImmediateInMemoryAndWrittenByFlush) {
  auto prefs = Preferences::openFile(path);
  // With nothing pending, flush succeeds without writing and without creating the file.
  EXPECT_TRUE(prefs->flush());  // nothing pending
  EXPECT_EQ(prefs->writeCount(), 0u);
  EXPECT_FALSE(fs::exists(path));

  prefs->setDouble("cw.speed", 33.0);
  EXPECT_EQ(prefs->doubleValue("cw.speed"), 33.0);
  ASSERT_TRUE(prefs->flush());  // returns only once the file holds the change
  EXPECT_EQ(nlohmann::json::parse(readFile(path))["cw.speed"], 33.0);
  // writeCount counts each file write attempt, one per flush here.
  EXPECT_EQ(prefs->writeCount(), 1u);

  prefs->remove("cw.speed");
  ASSERT_TRUE(prefs->flush());
  EXPECT_FALSE(nlohmann::json::parse(readFile(path)).contains("cw.speed"));
  EXPECT_EQ(prefs->writeCount(), 2u);
  // A second flush with no change since the last write writes nothing.
  EXPECT_TRUE(prefs->flush());
  EXPECT_EQ(prefs->writeCount(), 2u);
}

TEST_F(PreferencesFile, ManySetsInAShortTimeCoalesce) {
  auto prefs = Preferences::openFile(path);
  // 500 quick sets; the count bound allows the writer thread to save a few in-between states
  // before the flush writes the last one, never one write per set.
  for (int i = 0; i < 500; ++i) prefs->setInteger("counter", i);
  ASSERT_TRUE(prefs->flush());
  EXPECT_GE(prefs->writeCount(), 1u);
  EXPECT_LE(prefs->writeCount(), 3u);
  EXPECT_EQ(Preferences::openFile(path)->integerValue("counter"), 499);
}

// No flush here: dropping the store alone must save both pending changes.
TEST_F(PreferencesFile, DestructionWritesPendingChanges) {
  {
    auto prefs = Preferences::openFile(path);
    prefs->setString("cw.script", "Good evening.");
    prefs->setBool("cw.launchClean", true);
  }
  auto reopened = Preferences::openFile(path);
  EXPECT_EQ(reopened->stringValue("cw.script"), "Good evening.");
  EXPECT_EQ(reopened->boolValue("cw.launchClean"), true);
}

TEST_F(PreferencesFile, TheFileIsReplacedByRenameAndNoTempFileStays) {
  auto prefs = Preferences::openFile(path);
  prefs->setInteger("n", 1);
  ASSERT_TRUE(prefs->flush());
  struct stat first {};
  ASSERT_EQ(::stat(path.c_str(), &first), 0);
  prefs->setInteger("n", 2);
  ASSERT_TRUE(prefs->flush());
  struct stat second {};
  ASSERT_EQ(::stat(path.c_str(), &second), 0);
  // The two files have different inodes, so the second write created a new file and renamed it
  // over the name.
  EXPECT_NE(first.st_ino, second.st_ino);  // a new file took the name; the old one was never rewritten
  // Only the final name is left: no temporary file survives a successful write.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"preferences.json"}));
}

// None of the nested folders exist; writing the file must create them.
TEST_F(PreferencesFile, MissingFoldersAreCreated) {
  const fs::path nested = dir.path() / "config" / "cuewright" / "preferences.json";
  auto prefs = Preferences::openFile(nested);
  prefs->setInteger("n", 1);
  ASSERT_TRUE(prefs->flush());
  EXPECT_EQ(Preferences::openFile(nested)->integerValue("n"), 1);
}

TEST_F(PreferencesFile, AFailedWriteIsReportedAndLogged) {
  // A plain file named blocker stands where the parent folder must be, so creating the folder and
  // writing fail.
  writeFile(dir.path() / "blocker", "a file where a folder should be");
  ScopedLogCapture capture;
  auto prefs = Preferences::openFile(dir.path() / "blocker" / "preferences.json");
  prefs->setInteger("n", 1);
  EXPECT_FALSE(prefs->flush());
  EXPECT_EQ(prefs->integerValue("n"), 1);  // memory keeps the value
  bool logged = false;
  for (const auto& r : capture.sink().records())
    if (r.level == LogLevel::error && r.category == "Preferences") logged = true;
  EXPECT_TRUE(logged);
}

// A file stands where the folder of the preferences file should be, until it is removed.
struct BlockedFolder : PreferencesFile {
  fs::path blocker = dir.path() / "blocker";
  fs::path file = blocker / "preferences.json";
  BlockedFolder() { writeFile(blocker, "a file where a folder should be"); }
  void unblock() { fs::remove(blocker); }
  // Counts error records in category Preferences; each matching record adds a bool that converts
  // to 1.
  static std::size_t errorCount(CapturingLogSink& sink) {
    std::size_t n = 0;
    for (const auto& r : sink.records()) n += r.level == LogLevel::error && r.category == "Preferences";
    return n;
  }
};

// Once the folder can be made, the next flush writes the value the failed one could not.
TEST_F(BlockedFolder, AFailedWriteIsRetriedByTheNextFlush) {
  ScopedLogCapture capture;
  auto prefs = Preferences::openFile(file);
  prefs->setInteger("n", 1);
  EXPECT_FALSE(prefs->flush());
  unblock();
  EXPECT_TRUE(prefs->flush());
  EXPECT_EQ(Preferences::openFile(file)->integerValue("n"), 1);
}

// The store is destroyed after unblocking, and destruction retries the failed write.
TEST_F(BlockedFolder, AFailedWriteIsRetriedAtQuit) {
  ScopedLogCapture capture;
  {
    auto prefs = Preferences::openFile(file);
    prefs->setInteger("n", 1);
    EXPECT_FALSE(prefs->flush());
    unblock();
  }
  EXPECT_EQ(Preferences::openFile(file)->integerValue("n"), 1);
}

// The change to b alone must start a write that also carries a, which the failed flush never
// saved.
TEST_F(BlockedFolder, AFailedWriteIsRetriedByTheNextChange) {
  ScopedLogCapture capture;
  auto prefs = Preferences::openFile(file);
  prefs->setInteger("a", 1);
  EXPECT_FALSE(prefs->flush());
  unblock();
  prefs->setInteger("b", 2);
  // No flush: the writer thread alone must write both.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 5 ms for up to 10 seconds, since only the background writer makes the file.
  while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(file));
  auto reopened = Preferences::openFile(file);
  EXPECT_EQ(reopened->integerValue("a"), 1);
  EXPECT_EQ(reopened->integerValue("b"), 2);
}

TEST_F(BlockedFolder, AFolderThatStaysUnwritableIsRetriedOncePerChangeOrFlush) {
  ScopedLogCapture capture;
  {
    auto prefs = Preferences::openFile(file);
    prefs->setInteger("n", 1);
    EXPECT_FALSE(prefs->flush());
    // A failed attempt still counts as a write, so the first failing flush gives 1.
    const std::uint64_t attempts = prefs->writeCount();
    EXPECT_EQ(attempts, 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // three coalescing periods
    EXPECT_EQ(prefs->writeCount(), attempts) << "no retry without a change or a flush";
    // Each flush while still blocked makes exactly one more attempt, and logs one more error.
    EXPECT_FALSE(prefs->flush());
    EXPECT_EQ(prefs->writeCount(), attempts + 1);
    EXPECT_FALSE(prefs->flush());
    EXPECT_EQ(prefs->writeCount(), attempts + 2);
    // Three errors so far: the first flush and the two later ones.
    EXPECT_EQ(errorCount(capture.sink()), 3u) << "every failed attempt is logged";
  }
  // Destroying the store makes a fourth attempt and logs a fourth error; the folder is still
  // blocked, so no file ever appears.
  EXPECT_EQ(errorCount(capture.sink()), 4u) << "quitting tries once more";
  EXPECT_FALSE(fs::exists(file));
}

// Each write makes a file of its own: another process's temporary file in the same
// folder is never truncated, written or renamed.
TEST_F(PreferencesFile, AnotherWritersTemporaryFileIsLeftAlone) {
  // A file under the plain temporary name shows that the store's own temporary files must take
  // other names.
  const fs::path other = dir.path() / "preferences.json.tmp";
  writeFile(other, "another process is writing this");
  auto prefs = Preferences::openFile(path);
  prefs->setInteger("n", 1);
  ASSERT_TRUE(prefs->flush());
  prefs->setInteger("n", 2);
  ASSERT_TRUE(prefs->flush());
  EXPECT_EQ(readFile(other), "another process is writing this");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"preferences.json", "preferences.json.tmp"}));
  EXPECT_EQ(Preferences::openFile(path)->integerValue("n"), 2);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The written file must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PreferencesFile, AFailedReplaceLeavesNoTemporaryFile) {
  ScopedLogCapture capture;
  auto prefs = Preferences::openFile(path);
  // Making a folder inside path turns path itself into a folder, which a rename of a file cannot
  // replace.
  fs::create_directories(path / "in the way");  // rename cannot replace a folder
  prefs->setInteger("n", 1);
  EXPECT_FALSE(prefs->flush());
  // After the failed rename the store's temporary file is gone and the folder is left in place.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"preferences.json"}));
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(PreferencesFile, ReadsAFileWrittenByHand) {
  // Hand-written rules: integers stay integers, a number past int64 becomes a double, nulls and
  // arrays holding a null are dropped, a valid $data object becomes Data and a bad one drops the
  // key, $date becomes a Date, and an object with $data beside other keys stays a plain
  // dictionary.
  writeFile(path, R"({
    "int": 5, "negative": -5, "float": 2.5, "exp": 1e3, "big": 18446744073709551615,
    "bool": true, "text": "x", "list": ["a", "b"], "null": null, "nulls": [null],
    "data": {"$data": "AQID"}, "badData": {"$data": "!!"}, "date": {"$date": 10},
    "dict": {"$data": 1, "x": null}
  })");
  ScopedLogCapture capture;
  auto prefs = Preferences::openFile(path);
  EXPECT_EQ(prefs->integerValue("int"), 5);
  EXPECT_EQ(prefs->integerValue("negative"), -5);
  EXPECT_EQ(prefs->doubleValue("float"), 2.5);
  EXPECT_EQ(prefs->doubleValue("exp"), 1000.0);
  EXPECT_EQ(prefs->doubleValue("big"), 18446744073709551615.0);  // past int64: kept as a double
  EXPECT_EQ(prefs->boolValue("bool"), true);
  EXPECT_EQ(prefs->stringArrayValue("list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(prefs->contains("null"));
  EXPECT_FALSE(prefs->contains("nulls"));
  EXPECT_FALSE(prefs->contains("badData"));
  EXPECT_EQ(*prefs->object("data"), PrefValue(PrefValue::Data{{1, 2, 3}}));
  EXPECT_EQ(*prefs->object("date"), PrefValue(PrefValue::Date{10.0}));
  // In dict only the null member is dropped; "$data": 1 stays an ordinary key.
  EXPECT_EQ(*prefs->object("dict"), PrefValue(Dictionary{{"$data", 1}}));
  // Dropping unusable values from a readable file logs nothing and leaves the file in place.
  EXPECT_TRUE(capture.sink().records().empty());  // a readable file is no error
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"preferences.json"}));
}

// ---- Unreadable files -----------------------------------------------------------------

TEST_F(PreferencesFile, AnUnreadableFileIsMovedAsideLoggedAndPreserved) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Any top-level value that is not an object counts as unreadable, as do garbage bytes, truncated
  // JSON and an empty file.
  const std::vector<Case> cases{
      {"garbage bytes", std::string("\x00\xFF\xFEgarbage\x01", 11)},
      {"a JSON array", "[1, 2, 3]"},
      {"a JSON text", "\"just text\""},
      {"truncated JSON", R"({"cw.speed": 20, "cw.fontName": "Hel)"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, so the listing holds only this case's files.
    TempDir caseDir;
    const fs::path file = caseDir.path() / "preferences.json";
    writeFile(file, c.bytes);
    ScopedLogCapture capture;

    auto prefs = Preferences::openFile(file);

    EXPECT_TRUE(prefs->keys().empty());
    const auto names = caseDir.names();
    // The unreadable file must be renamed, not copied: exactly one name remains and it carries the
    // corrupt- prefix.
    ASSERT_EQ(names.size(), 1u);
    const std::string prefix = "preferences.json.corrupt-";
    ASSERT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
    // <time> is YYYYMMDD-HHMMSS.
    const std::string stamp = names[0].substr(prefix.size());
    // 15 characters: eight digits, a dash, six digits.
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    EXPECT_EQ(stamp[8], '-');
    EXPECT_EQ(readFile(caseDir.path() / names[0]), c.bytes);  // the original bytes, untouched

    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::error);
    EXPECT_EQ(records[0].subsystem, kAppLogSubsystem);
    // The error message names the moved file, so the user can find it.
    EXPECT_NE(records[0].message.find(names[0]), std::string::npos) << records[0].message;

    // The store works on, and writing it never touches the moved file.
    prefs->setInteger("n", 1);
    ASSERT_TRUE(prefs->flush());
    EXPECT_EQ(readFile(caseDir.path() / names[0]), c.bytes);
    EXPECT_EQ(Preferences::openFile(file)->integerValue("n"), 1);
  }
}

// Two unreadable files opened in quick succession may get the same timestamp; both copies must
// still survive side by side.
TEST_F(PreferencesFile, ASecondUnreadableFileNeverReplacesAnEarlierCopy) {
  writeFile(path, "first broken file");
  { auto prefs = Preferences::openFile(path); }
  writeFile(path, "second broken file");
  { auto prefs = Preferences::openFile(path); }

  std::vector<std::string> contents;
  for (const auto& name : dir.names()) {
    EXPECT_EQ(name.rfind("preferences.json.corrupt-", 0), 0u) << name;
    contents.push_back(readFile(dir.path() / name));
  }
  // Sorted because the listing order of names says nothing about which file held which bytes.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first broken file", "second broken file"}));
}

// Reading a value nests one call per level: a file deeper than the limit is unreadable,
// moved aside like any other, and never read.
TEST_F(PreferencesFile, AFileNestedTooDeeplyIsMovedAside) {
  // Builds a top object holding a chain of the given number of arrays, so the deepest value sits
  // one level deeper than that count.
  auto arrays = [](int levels) {
    return "{\"cw.speed\": 20, \"deep\": " + std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']') + "}";
  };
  // The same chain made of objects, each nesting the next under key "a", with 1 at the bottom.
  auto objects = [](int levels) {
    std::string s = "{\"cw.speed\": 20, \"deep\": ";
    for (int i = 0; i < levels; ++i) s += "{\"a\": ";
    s += "1";
    s += std::string(static_cast<std::size_t>(levels), '}');
    return s + "}";
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool readable;
  };
  // 511 levels inside the top object are read and 512 are refused; the 5000 brackets after an
  // escaped quote are text, so the parser must not count them as nesting.
  const std::vector<Case> cases{
      {"511 arrays in the top object", arrays(511), true},
      {"511 objects in the top object", objects(511), true},
      {"brackets inside texts do not nest", "{\"cw.speed\": 20, \"t\": \"\\\"" + std::string(5000, '[') + "\"}", true},
      {"512 arrays in the top object", arrays(512), false},
      {"512 objects in the top object", objects(512), false},
      {"100000 arrays", arrays(100000), false},
      {"100000 objects", objects(100000), false},
      {"100000 arrays at the top", std::string(100000, '[') + std::string(100000, ']'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    const fs::path file = caseDir.path() / "preferences.json";
    writeFile(file, c.bytes);
    ScopedLogCapture capture;

    auto prefs = Preferences::openFile(file);

    const auto names = caseDir.names();
    ASSERT_EQ(names.size(), 1u);
    // A readable file stays under its name and is read with no log record.
    if (c.readable) {
      EXPECT_EQ(names[0], "preferences.json");
      EXPECT_EQ(prefs->doubleValue("cw.speed"), 20.0);
      EXPECT_TRUE(capture.sink().records().empty());
      continue;
    }
    // A refused file is moved aside with its bytes unchanged, the store starts empty, and exactly
    // one error naming the moved file is logged.
    EXPECT_TRUE(prefs->keys().empty());
    EXPECT_EQ(names[0].rfind("preferences.json.corrupt-", 0), 0u) << names[0];
    EXPECT_EQ(readFile(caseDir.path() / names[0]), c.bytes);
    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::error);
    EXPECT_NE(records[0].message.find(names[0]), std::string::npos) << records[0].message;
  }
}

}  // namespace
}  // namespace cw::test
