/*
 * Checks that videosFolderFromUserDirs takes the videos entry from user-dirs text and resolves it
 * against a given home. Only a quoted value that is absolute or begins with the exact $HOME prefix
 * is used, and a trailing slash is dropped. A commented-out entry, an entry equal to home alone,
 * or no entry gives nothing.
 */
#include "app/capture/recording/UserVideosFolder.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(UserVideosFolder, readsTheVideosLineOfUserDirs) {
  struct Case {
    const char* what;
    const char* text;
    std::optional<std::filesystem::path> folder;
  } cases[] = {
      {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n", "/home/bob/Videos"},
      {"translated", "XDG_VIDEOS_DIR=\"$HOME/Vidéos\"", "/home/bob/Vidéos"},
      {"absolute", "XDG_VIDEOS_DIR=\"/srv/clips\"", "/srv/clips"},
      {"indented, trailing slash", "  XDG_VIDEOS_DIR=\"$HOME/Films/\"", "/home/bob/Films"},
      {"comment only", "# XDG_VIDEOS_DIR=\"$HOME/Videos\"", std::nullopt},
      {"switched off", "XDG_VIDEOS_DIR=\"$HOME/\"", std::nullopt},
      {"unquoted", "XDG_VIDEOS_DIR=$HOME/Videos", std::nullopt},
      {"relative", "XDG_VIDEOS_DIR=\"Videos\"", std::nullopt},
      {"$HOMEX is not home", "XDG_VIDEOS_DIR=\"$HOMEX/Videos\"", std::nullopt},
      {"missing", "", std::nullopt},
  };
  // Home is fixed at /home/bob, so "$HOME/Films/" should give /home/bob/Films. The case name is
  // streamed so a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(videosFolderFromUserDirs(c.text, "/home/bob"), c.folder) << c.what;
}

}  // namespace
}  // namespace cw
