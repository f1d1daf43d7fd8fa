/*
 * Tests moving a finished recording from the private folder into the save folder. A rename within
 * one file system replaces any file of the same name. A copy across file systems leaves no hidden
 * temporary file, and a failed copy keeps the original. The saved file gets the mode that the
 * current umask gives a new file. Helpers read files back byte for byte, count dot-files in the
 * destination, and set the umask for a scope.
 */
#include "app/capture/recording/RecordingFileMove.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/TmpfsMount.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The pattern (i * 131 + 7) & 0xff repeats only every 256 bytes, so a shifted, truncated or
// zero-filled copy compares unequal.
std::string movieBytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + 7) & 0xff);
  return s;
}

// Counts entries whose name starts with a dot, so a leftover temporary file in the save folder
// makes a test fail.
std::size_t hiddenEntries(const fs::path& folder) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().front() == '.';
  return n;
}

using test::TmpfsMount;

// umask can only be read by setting it, so this sets 0, takes the old value and puts it back at
// once.
mode_t currentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// Sets the umask for a scope (the test's own process).
class ScopedUmask {
 public:
  // ::umask returns the mask it replaces, which the destructor restores.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

// Returns 0 when stat fails; 07777 keeps the setuid, setgid and sticky bits along with the
// permissions.
unsigned modeOf(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

TEST(RecordingFileMove, onOneFileSystemRenamesAndReplacesAFileOfTheSameName) {
  test::ScratchFolder scratch("cw-move");
  const fs::path tmp = scratch.path() / "private";
  const fs::path save = scratch.path() / "save";
  fs::create_directories(tmp);
  fs::create_directories(save);
  const fs::path movie = tmp / "cuewright_2025-03-07_14-05-09.mov";
  writeFile(movie, movieBytes(4096));
  // The "old" file must be replaced by the move, not kept beside it.
  writeFile(save / movie.filename(), "old");
  const RecordingMove m = moveRecordingIntoFolder(movie, save);
  ASSERT_TRUE(m.moved) << m.error;
  EXPECT_EQ(m.destination, save / movie.filename());
  EXPECT_EQ(contents(m.destination), movieBytes(4096));
  EXPECT_FALSE(fs::exists(movie));
}

TEST(RecordingFileMove, aSavedMovieGetsTheModeANewFileThereWouldGet) {
  // Private (0600) while it is written; once saved, what the user's umask gives any new file,
  // so a media server or another account can play it where the umask allows.
  struct Case {
    mode_t umask;
    unsigned mode;
  } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}, {027, 0640}};
  test::ScratchFolder scratch("cw-move-mode");
  const fs::path tmp = scratch.path() / "private";
  const fs::path save = scratch.path() / "save";
  fs::create_directories(tmp);
  fs::create_directories(save);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.umask);
    const fs::path movie = tmp / ("movie-" + std::to_string(c.umask) + ".mov");
    writeFile(movie, movieBytes(100));
    ASSERT_EQ(::chmod(movie.c_str(), 0600), 0);
    ScopedUmask mask(c.umask);
    const RecordingMove m = moveRecordingIntoFolder(movie, save);
    ASSERT_TRUE(m.moved) << m.error;
    EXPECT_EQ(modeOf(m.destination), c.mode);
  }
  // A move that fails (a folder of that name is in the way) leaves it private where it was.
  const fs::path movie = tmp / "stays.mov";
  writeFile(movie, movieBytes(100));
  ASSERT_EQ(::chmod(movie.c_str(), 0600), 0);
  // A non-empty folder at the destination name blocks the move, so the file must keep its 0600.
  fs::create_directories(save / "stays.mov" / "inside");
  ScopedUmask mask(022);
  EXPECT_FALSE(moveRecordingIntoFolder(movie, save).moved);
  EXPECT_EQ(modeOf(movie), 0600u);
}

TEST(RecordingFileMove, aFailedMoveKeepsTheRecordingWhereItWas) {
  test::ScratchFolder scratch("cw-move-fail");
  const fs::path movie = scratch.path() / "cuewright_2025-03-07_14-05-09.mov";
  writeFile(movie, movieBytes(1000));
  const fs::path blocker = scratch.path() / "blocker";
  writeFile(blocker, "x");
  // The first folder does not exist and the second is a regular file; neither move may touch the
  // source.
  for (const fs::path& folder : {scratch.path() / "missing", blocker}) {
    const RecordingMove m = moveRecordingIntoFolder(movie, folder);
    EXPECT_FALSE(m.moved) << folder;
    EXPECT_NE(m.error, "") << folder;
    EXPECT_EQ(contents(movie), movieBytes(1000));
  }
  // A source that does not exist is reported as not moved.
  EXPECT_FALSE(moveRecordingIntoFolder(scratch.path() / "absent.mov", scratch.path()).moved);
}

TEST(RecordingFileMove, acrossFileSystemsCopiesSyncsAndOnlyThenRemovesTheOriginal) {
  test::ScratchFolder scratch("cw-move-xfs");
  // A 4 MB tmpfs gives a second file system; the test is skipped when it cannot be mounted.
  TmpfsMount other(scratch.path() / "other", "size=4m,mode=0700");
  if (!other.mounted()) GTEST_SKIP() << other.why();
  const fs::path tmp = scratch.path() / "private";
  fs::create_directories(tmp);
  const fs::path save = scratch.path() / "other" / "Videos";
  fs::create_directories(save);
  struct stat a{}, b{};
  ASSERT_EQ(::stat(tmp.c_str(), &a), 0);
  ASSERT_EQ(::stat(save.c_str(), &b), 0);
  // Different st_dev values mean a plain rename would fail, so the copy path is the one tested.
  ASSERT_NE(a.st_dev, b.st_dev);  // a rename cannot do it

  const fs::path movie = tmp / "cuewright_2025-03-07_14-05-09.mov";
  // 3 MiB plus 17 bytes, which also leaves a last chunk that is not full.
  const std::string bytes = movieBytes(3 * 1024 * 1024 + 17);  // several copy chunks
  writeFile(movie, bytes);
  // The source is owner-only, yet the destination must get the umask-derived mode checked below.
  fs::permissions(movie, fs::perms::owner_read | fs::perms::owner_write);
  writeFile(save / movie.filename(), "old");
  const RecordingMove m = moveRecordingIntoFolder(movie, save);
  ASSERT_TRUE(m.moved) << m.error;
  EXPECT_EQ(contents(save / movie.filename()), bytes);
  EXPECT_FALSE(fs::exists(movie));
  EXPECT_EQ(hiddenEntries(save), 0u);
  struct stat st{};
  ASSERT_EQ(::stat(m.destination.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~currentUmask()) << "as a new file there";

  // The other file system is too small for the next one: the copy fails, the original stays,
  // nothing half-copied is left, and the file already there is untouched.
  const fs::path big = tmp / "cuewright_2025-03-07_14-05-10.mov";
  // The 3 MiB + 17 bytes already on the 4 MB tmpfs plus 2 MiB more cannot fit, so this copy must
  // fail partway.
  const std::string bigBytes = movieBytes(2 * 1024 * 1024);
  writeFile(big, bigBytes);
  const RecordingMove failed = moveRecordingIntoFolder(big, save);
  EXPECT_FALSE(failed.moved);
  EXPECT_NE(failed.error, "");
  EXPECT_EQ(contents(big), bigBytes);
  EXPECT_EQ(hiddenEntries(save), 0u);
  EXPECT_FALSE(fs::exists(save / big.filename()));
  EXPECT_EQ(contents(save / movie.filename()), bytes);
}

}  // namespace
}  // namespace cw
