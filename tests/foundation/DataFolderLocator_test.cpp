// The data folder beside the executable's bin/ (or build/app/) folder, and what a lookup in
// it finds.
#include "platform/foundation/DataFolderLocator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/fakes/ScratchFolder.h"

namespace cw::test {
namespace {

// The folder is the parent of the executable's folder plus share/cuewright. For example,
// /usr/bin/cuewright gives /usr and then /usr/share/cuewright. Both build/app and build/tests step
// up to build, so the app and the test binary share one data folder.
TEST(DataFolderLocator, TheFolderIsShareCuewrightBesideTheExecutablesFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/cuewright", "/usr/share/cuewright"},
      {"/opt/cw/bin/cuewright", "/opt/cw/share/cuewright"},
      {"/home/me/src/build/app/cuewright", "/home/me/src/build/share/cuewright"},
      {"/home/me/src/build/tests/app_qt_tests", "/home/me/src/build/share/cuewright"},
  };
  for (const auto& [exe, folder] : cases) EXPECT_EQ(DataFolderLocator::besideExecutable(exe), folder) << exe;
}

TEST(DataFolderLocator, FindsRegularFilesByPlainNameOnly) {
  ScratchFolder scratch("cw-data");
  // Each std::ofstream temporary is closed at the end of its statement, so the file exists on disk
  // before the lookups run.
  std::ofstream(scratch.path() / "install.mp4") << "x";
  std::filesystem::create_directory(scratch.path() / "folder.mp4");
  std::filesystem::create_directory(scratch.path() / "sub");
  std::ofstream(scratch.path() / "sub" / "inner.mp4") << "x";
  const DataFolderLocator data(scratch.path());
  EXPECT_EQ(data.locate("install.mp4"), scratch.path() / "install.mp4");
  // Only the plain name of a regular file directly in the folder is found. A missing name, a
  // directory, a path into a subfolder, a parent step, ".", ".." and the empty name all give
  // nullopt.
  for (const char* name : {"missing.mp4", "folder.mp4", "sub/inner.mp4", "../install.mp4", "..", ".", ""})
    EXPECT_EQ(data.locate(name), std::nullopt) << name;
  // A data folder that does not exist finds nothing rather than failing.
  EXPECT_EQ(DataFolderLocator(scratch.path() / "absent").locate("install.mp4"), std::nullopt);
}

}  // namespace
}  // namespace cw::test
