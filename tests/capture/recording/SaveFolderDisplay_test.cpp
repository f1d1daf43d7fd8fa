/*
 * Tests how a save folder is shown: each whole-component occurrence of the home folder becomes
 * "~". A name that only begins like home is kept, a trailing slash on home is ignored, and an
 * empty home or "/" changes nothing.
 */
#include "app/capture/recording/SaveFolderDisplay.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(SaveFolderDisplay, shortensTheHomeFolderOnlyAsAWholeFolderName) {
  struct Case {
    const char* folder;
    const char* home;
    const char* display;
  } cases[] = {
      {"/home/bob/Videos/cuewright", "/home/bob", "~/Videos/cuewright"},
      {"/home/bob", "/home/bob", "~"},
      {"/home/bob/x/home/bob/y", "/home/bob", "~/x~/y"},          // twice
      {"/home/bobby/Videos", "/home/bob", "/home/bobby/Videos"},  // a longer name
      {"/home/bob/Videos", "/home/bob/", "~/Videos"},              // a trailing slash on home
      {"/mnt/media/home/bob/clips", "/home/bob", "/mnt/media~/clips"},
      {"/srv/clips", "/home/bob", "/srv/clips"},
      {"/srv/clips", "", "/srv/clips"},
      {"/srv/clips", "/", "/srv/clips"},
  };
  // For example, "/home/bob/x/home/bob/y" with home "/home/bob" becomes "~/x~/y".
  for (const Case& c : cases) EXPECT_EQ(saveFolderDisplay(c.folder, c.home), c.display) << c.folder << " " << c.home;
}

}  // namespace
}  // namespace cw
