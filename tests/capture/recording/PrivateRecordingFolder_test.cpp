/*
 * Checks where the private recording folder is placed and how it is prepared.
 * privateRecordingFolder picks a folder from a cache folder and a home folder.
 * preparePrivateRecordingFolder returns an empty string on success and error text otherwise.
 */
#include "app/capture/recording/PrivateRecordingFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/fakes/ScratchFolder.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

TEST(PrivateRecordingFolder, livesInTheUsersCacheFolder) {
  // An absolute cache folder is used as given, with cuewright/recordings appended.
  EXPECT_EQ(privateRecordingFolder("/x/cache", "/home/bob"), fs::path("/x/cache/cuewright/recordings"));
  EXPECT_EQ(privateRecordingFolder(nullptr, "/home/bob"), fs::path("/home/bob/.cache/cuewright/recordings"));
  // A relative cache folder is treated like a missing one, so the home folder's .cache is used
  // instead.
  EXPECT_EQ(privateRecordingFolder("relative", "/home/bob"), fs::path("/home/bob/.cache/cuewright/recordings"));
  // With neither folder usable, the result is an empty path.
  EXPECT_EQ(privateRecordingFolder("", ""), fs::path());
}

TEST(PrivateRecordingFolder, isMadePrivateAndALinkIsRefused) {
  test::ScratchFolder scratch("cw-private");
  // The home folder is never reached here, because the scratch path is an absolute cache folder.
  const fs::path folder = privateRecordingFolder(scratch.path().c_str(), "/nonexistent");
  EXPECT_EQ(preparePrivateRecordingFolder(folder), "");
  struct stat st{};
  // lstat is used so that a link at the folder's place would show as a link, not as what it points
  // to.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Preparing a folder that already exists and is already private also succeeds.
  EXPECT_EQ(preparePrivateRecordingFolder(folder), "");  // again: still fine

  const fs::path elsewhere = scratch.path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all);
  const fs::path linked = scratch.path() / "linked" / "cuewright" / "recordings";
  fs::create_directories(linked.parent_path());
  // The last component is a link to a real owner-only folder, and it is still refused.
  fs::create_directory_symlink(elsewhere, linked);
  EXPECT_NE(preparePrivateRecordingFolder(linked), "");
  EXPECT_NE(preparePrivateRecordingFolder(""), "");
}

}  // namespace
}  // namespace cw
