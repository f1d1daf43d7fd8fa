/*
 * Checks the runtime folder helpers: where the folder is placed, which existing paths count as a
 * private folder of a given user, and how folders are made below a root and refused once widened.
 * Each test builds its own paths under a TempDir, so nothing depends on the machine's real runtime
 * folder.
 */
#include "platform/vcam/RuntimeFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

using vcam::FolderProblem;
using vcam::RuntimeFolder;

TEST(RuntimeFolder, AnAbsoluteXdgRuntimeDirWinsElseAFolderPerUserInTheTemporaryFolder) {
  // An absolute XDG value gives <xdg>/cuewright. A null, empty or relative value falls back to
  // <tmp>/cuewright-<uid>, for example "/var/tmp" with uid 7 gives "/var/tmp/cuewright-7".
  EXPECT_EQ(RuntimeFolder::locate("/run/user/1000", "/tmp", 1000), "/run/user/1000/cuewright");
  EXPECT_EQ(RuntimeFolder::locate(nullptr, "/tmp", 1000), "/tmp/cuewright-1000");
  EXPECT_EQ(RuntimeFolder::locate("", "/tmp", 7), "/tmp/cuewright-7");
  EXPECT_EQ(RuntimeFolder::locate("relative/dir", "/var/tmp", 7), "/var/tmp/cuewright-7");
}

TEST(RuntimeFolder, OnlyARealPrivateFolderOfThisUserIsTaken) {
  TempDir dir;
  const auto ok = dir.path() / "ok";
  ::mkdir(ok.c_str(), 0700);
  // mkdir's mode is masked by the umask, so the chmod after it pins the mode to exactly 0755.
  const auto open = dir.path() / "open";
  ::mkdir(open.c_str(), 0755);
  ::chmod(open.c_str(), 0755);
  const auto link = dir.path() / "link";
  ::symlink(ok.c_str(), link.c_str());
  const auto file = dir.path() / "file";
  std::ofstream(file) << "x";
  struct Case {
    std::filesystem::path path;
    uid_t uid;
    FolderProblem problem;
  };
  // Each case pairs a path and uid with the one problem check must report; the last case reuses
  // the good folder with a uid that does not own it.
  const Case cases[] = {
      {ok, ::geteuid(), FolderProblem::none},
      {open, ::geteuid(), FolderProblem::wrongMode},
      {link, ::geteuid(), FolderProblem::isALink},
      {file, ::geteuid(), FolderProblem::notAFolder},
      {dir.path() / "missing", ::geteuid(), FolderProblem::missing},
      {ok, ::geteuid() + 1, FolderProblem::wrongOwner},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(RuntimeFolder::check(c.path, c.uid), c.problem);
  }
}

TEST(RuntimeFolder, EnsureBelowMakesEachFolderPrivateAndRefusesAWidenedOne) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  std::string why;
  // Each part of the relative path is made below the root, so this creates both vcam and
  // vcam/providers, and each must then check as private.
  auto providers = RuntimeFolder::ensureBelow(dir.path(), "vcam/providers", &why);
  ASSERT_TRUE(providers) << why;
  EXPECT_EQ(*providers, RuntimeFolder::providersFolder(dir.path()));
  EXPECT_EQ(RuntimeFolder::check(dir.path() / "vcam", ::geteuid()), FolderProblem::none);
  EXPECT_EQ(RuntimeFolder::check(*providers, ::geteuid()), FolderProblem::none);
  ::chmod((dir.path() / "vcam").c_str(), 0777);
  EXPECT_FALSE(RuntimeFolder::ensureBelow(dir.path(), "vcam/providers", &why));
  EXPECT_NE(why.find("not mode 0700"), std::string::npos) << why;
  // A part that climbs out of the root with ".." is refused.
  EXPECT_FALSE(RuntimeFolder::ensureBelow(dir.path(), "../elsewhere", &why));
  // The socket name is the identifier plus ".sock" inside the providers folder, so "a.b" gives
  // <root>/vcam/providers/a.b.sock.
  EXPECT_EQ(RuntimeFolder::providerSocket(dir.path(), "a.b"), dir.path() / "vcam/providers/a.b.sock");
}

}  // namespace
}  // namespace cw::test
