// The user's videos folder, as the desktop names it: XDG_VIDEOS_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), else ~/Videos. The default
// save folder is "cuewright" inside it.
//
//   std::filesystem::path videos = userVideosFolder(home);
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace cw {

// The home folder: $HOME when absolute, else the account's home in the password database;
// empty when there is none. Any thread; the lookup may block briefly.
[[nodiscard]] std::filesystem::path userHomeFolder();

// XDG_VIDEOS_DIR from the text of a user-dirs.dirs file: a quoted "$HOME/..." or absolute
// path; none when the line is missing, malformed or names the home folder itself (which is
// what the desktop writes to switch the folder off). Any thread; pure.
[[nodiscard]] std::optional<std::filesystem::path> videosFolderFromUserDirs(std::string_view text,
                                                                            const std::filesystem::path& home);

// The videos folder for `home`, reading the environment and the user-dirs file. Any thread;
// blocks on one small file.
[[nodiscard]] std::filesystem::path userVideosFolder(const std::filesystem::path& home);

}  // namespace cw
