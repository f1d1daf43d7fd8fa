/*
 * Tests the recording file names. recordingFileName formats a broken-down local time, or a clock
 * reading, as cuewright_YYYY-MM-DD_HH-MM-SS.mov in ASCII digits. reserveRecordingFile creates an
 * empty 0600 file under the first free name. A name counts as taken if it exists in either folder,
 * even as a dangling link. Concurrent reservations get distinct files.
 */
#include "app/capture/recording/RecordingFileName.h"

#include <sys/stat.h>

#include <atomic>
#include <clocale>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/ScratchFolder.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

TEST(RecordingFileName, formatsTheLocalTimeWithAsciiDigits) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 2 is March.
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(recordingFileName(t), "cuewright_2025-03-07_14-05-09.mov");
  t = {};
  t.tm_year = 9999 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 60;  // a leap second
  EXPECT_EQ(recordingFileName(t), "cuewright_9999-12-31_23-59-60.mov");
}

TEST(RecordingFileName, aClockReadingGivesTheSameShape) {
  const std::string name = recordingFileName(std::chrono::system_clock::now());
  ASSERT_EQ(name.size(), std::string("cuewright_2025-03-07_14-05-09.mov").size());
  EXPECT_EQ(name.rfind("cuewright_", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".mov");
  // After the ten-character "cuewright_" prefix, positions 10–13 hold the year, 15–16 the month,
  // 18–19 the day, 21–22 the hour, 24–25 the minute and 27–28 the second. The positions between
  // them hold separators.
  for (std::size_t i : {10u, 11u, 12u, 13u, 15u, 16u, 18u, 19u, 21u, 22u, 24u, 25u, 27u, 28u})
    EXPECT_TRUE(name[i] >= '0' && name[i] <= '9') << name;
}

TEST(RecordingFileName, aReservationCreatesTheFileAndPassesOverNamesTakenInEitherFolder) {
  test::ScratchFolder a("cw-names-a");
  test::ScratchFolder b("cw-names-b");
  const std::string base = "cuewright_2025-03-07_14-05-09.mov";
  // The third argument is the save folder, checked for name clashes only; the file is created in
  // the first folder.
  ReservedRecordingFile f = reserveRecordingFile(a.path(), base, b.path());
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.path, a.path() / base);
  struct stat st{};
  ASSERT_EQ(::lstat(f.path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Taken now in the private folder; "_2" is in the save folder; "_3" is a dangling link.
  { std::ofstream(b.path() / "cuewright_2025-03-07_14-05-09_2.mov") << "2"; }
  fs::create_symlink(a.path() / "nowhere", a.path() / "cuewright_2025-03-07_14-05-09_3.mov");
  f = reserveRecordingFile(a.path(), base, b.path());
  ASSERT_EQ(f.error, "");
  // The base name is taken in a, _2 in b, and _3 is a link in a, so _4 is the first free name.
  EXPECT_EQ(f.path, a.path() / "cuewright_2025-03-07_14-05-09_4.mov");
  EXPECT_FALSE(fs::exists(a.path() / "nowhere")) << "never created through the link";
  // An empty save folder path means only the first folder is checked.
  EXPECT_EQ(reserveRecordingFile(b.path(), "other.mov", fs::path()).path, b.path() / "other.mov");

  const ReservedRecordingFile missing = reserveRecordingFile(a.path() / "gone", base, b.path());
  EXPECT_TRUE(missing.path.empty());
  // The error names the full path tried and the system's message.
  EXPECT_EQ(missing.error, "Could not create " + (a.path() / "gone" / base).string() + ": No such file or directory");
}

TEST(RecordingFileName, startsInTheSameSecondNeverShareAName) {
  // Many starts at once, as recordings of two copies in one second: every one gets a file of
  // its own.
  test::ScratchFolder a("cw-names-race");
  constexpr int kStarts = 16;
  std::vector<ReservedRecordingFile> got(kStarts);
  std::atomic<bool> go{false};
  std::vector<std::thread> starts;
  // All 16 threads wait on `go` so that their reservations overlap as closely as possible.
  for (int i = 0; i < kStarts; ++i)
    starts.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      got[std::size_t(i)] = reserveRecordingFile(a.path(), "cuewright_2025-03-07_14-05-09.mov", fs::path());
    });
  go = true;
  for (auto& t : starts) t.join();
  std::set<fs::path> names;
  for (const auto& f : got) {
    EXPECT_EQ(f.error, "");
    names.insert(f.path);
  }
  EXPECT_EQ(names.size(), std::size_t(kStarts));
  // Exactly 16 entries: no reservation created a second file or reused another's.
  EXPECT_EQ(std::distance(fs::directory_iterator(a.path()), fs::directory_iterator()), kStarts);
}

}  // namespace
}  // namespace cw
