// The per-user folder: where it lies, and what ensurePrivateFolder accepts, makes or refuses.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/foundation/UserRuntimeFolder.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;

// lstat reports a symlink's own mode, not its target's. The 07777 mask keeps the permission and
// special bits and drops the file type.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// A given runtime folder gets "cuewright" appended. A null, empty or relative one falls back to
// the temporary folder, under a name carrying the effective uid, so each user has a folder of
// their own.
TEST(UserRuntimeFolder, IsInTheRuntimeFolderWhenOneIsSetElseInTheTemporaryFolder) {
  EXPECT_EQ(userRuntimeFolder("/run/user/1000"), fs::path("/run/user/1000/cuewright"));
  const fs::path perUser = fs::temp_directory_path() / ("cuewright-" + std::to_string(::geteuid()));
  for (const char* unset : {static_cast<const char*>(nullptr), "", "relative/run"})
    EXPECT_EQ(userRuntimeFolder(unset), perUser) << (unset ? unset : "null");
}

TEST(UserRuntimeFolder, AMissingFolderIsMadeWithMode0700WhateverTheUmask) {
  // A umask of 0277 would take the owner's write and search bits off 0700, so getting 0700 under
  // it shows that the folder's mode does not depend on the umask.
  for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
    TempDir dir;
    const fs::path folder = dir.path() / "cuewright";
    // The umask is process-wide, so it is restored right after the call.
    const mode_t previous = ::umask(mask);
    const std::string why = ensurePrivateFolder(folder);
    ::umask(previous);
    EXPECT_EQ(why, "") << "umask " << mask;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(modeOf(folder), 0700u) << "umask " << mask;
    EXPECT_EQ(ensurePrivateFolder(folder), "") << "and it is taken as it is the next time";
  }
}

// The replace option sets the mode to exactly 0700, whatever the umask left.
fs::path privateFolder(const fs::path& p) {
  fs::create_directory(p);
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
  return p;
}

struct Refused {
  const char* name;
  // Lays out the case in a fresh folder and returns the folder to check.
  std::function<fs::path(const fs::path& dir)> make;
  // The check passes when this text appears anywhere in the returned message.
  const char* reason;  // a part of the answer
  bool needsRoot = false;
};

TEST(UserRuntimeFolder, WhatIsNotAPrivateFolderOfTheUserIsRefusedAndLeftAsItIs) {
  const Refused cases[] = {
      {"open to others",
       [](const fs::path& d) {
         fs::create_directory(d / "cuewright");
         fs::permissions(d / "cuewright", fs::perms(0755), fs::perm_options::replace);
         return d / "cuewright";
       },
       "has mode 0755"},
      {"a link to a private folder",
       [](const fs::path& d) {
         fs::create_directory_symlink(privateFolder(d / "elsewhere"), d / "cuewright");
         return d / "cuewright";
       },
       "not a folder of its own"},
      {"a file",
       [](const fs::path& d) {
         writeFile(d / "cuewright", "x");
         return d / "cuewright";
       },
       "not a folder of its own"},
      {"under a missing folder", [](const fs::path& d) { return d / "gone" / "cuewright"; }, "cannot make"},
      {"another user's",
       [](const fs::path& d) {
         const fs::path f = privateFolder(d / "cuewright");
         EXPECT_EQ(::chown(f.c_str(), 65534, 65534), 0);
         return f;
       },
       "belongs to another user", true},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) continue;  // only root can give a folder away
    TempDir dir;
    const fs::path folder = c.make(dir.path());
    // symlink_status judges a link by itself, so the link case counts as existing and its own mode
    // is compared.
    const bool exists = fs::exists(fs::symlink_status(folder));
    const unsigned before = exists ? modeOf(folder) : 0;
    const std::string why = ensurePrivateFolder(folder);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // A folder that exists must keep its mode. A missing one must not lead to its parents being
    // made.
    if (exists) {
      EXPECT_EQ(modeOf(folder), before) << "never repaired";
    } else {
      EXPECT_FALSE(fs::exists(folder.parent_path())) << "no parents made";
    }
  }
}

}  // namespace
}  // namespace cw::test
