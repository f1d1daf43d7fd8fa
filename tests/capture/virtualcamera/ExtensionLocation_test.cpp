/*
 * Checks how locateBesideApp finds a helper program for a given application path, laying out files
 * with chosen modes in a fresh temporary folder for each case. For an app in bin, it looks in
 * libexec/cuewright one level up; for a build tree, it looks in sibling extension or tools
 * folders; otherwise it looks in the app's own folder. Libexec is preferred, and a plain file
 * without execute bits or a folder of that name is not accepted.
 */
#include "app/capture/virtualcamera/ExtensionLocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

// The script is written first and its mode set afterwards, so the given mode decides whether the
// file counts as executable, not the process umask.
void placeFile(const std::filesystem::path& p, mode_t mode) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << "#!/bin/sh\n";
  ::chmod(p.c_str(), mode);
}

TEST(ExtensionLocation, InstalledInLibexecOrBesideTheAppInABuildTree) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, mode_t>> files;  // below the temporary folder
    const char* app;
    const char* name;
    const char* expected;  // "" for none
  };
  const Case cases[] = {
      {"installed", {{"bin/cuewright", 0755}, {"libexec/cuewright/E", 0755}}, "bin/cuewright", "E", "libexec/cuewright/E"},
      {"build tree: the extension",
       {{"app/cuewright", 0755}, {"extension/E", 0755}},
       "app/cuewright",
       "E",
       "extension/E"},
      {"build tree: a tool", {{"app/cuewright", 0755}, {"tools/T", 0755}}, "app/cuewright", "T", "tools/T"},
      {"beside the app", {{"bin/cuewright", 0755}, {"bin/E", 0755}}, "bin/cuewright", "E", "bin/E"},
      {"libexec first", {{"bin/E", 0755}, {"libexec/cuewright/E", 0755}}, "bin/cuewright", "E", "libexec/cuewright/E"},
      {"not executable", {{"libexec/cuewright/E", 0644}}, "bin/cuewright", "E", ""},
      {"a folder of that name", {{"libexec/cuewright/E/x", 0755}}, "bin/cuewright", "E", ""},
      {"nowhere", {}, "bin/cuewright", "E", ""},
  };
  // A new TempDir per case stops one case's files from satisfying another. The app file itself
  // need not exist, as the libexec-first and not-executable cases show.
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [file, mode] : c.files) placeFile(dir.path() / file, mode);
    const auto found = locateBesideApp(dir.path() / c.app, c.name);
    if (std::string(c.expected).empty()) {
      EXPECT_FALSE(found) << c.what;
    } else {
      // ASSERT leaves the whole test, not just this case, before an empty result could be
      // dereferenced.
      ASSERT_TRUE(found) << c.what;
      EXPECT_EQ(*found, dir.path() / c.expected) << c.what;
    }
  }
}

}  // namespace
}  // namespace cw::test
