// The private folder recordings are written in before they are moved to the save folder:
// $XDG_CACHE_HOME/cuewright/recordings (else ~/.cache/cuewright/recordings), mode 0700, a
// real folder owned by the user. Never a shared temporary folder: there another user could
// guess the name and put something there first.
//
//   std::filesystem::path tmp = privateRecordingFolder(std::getenv("XDG_CACHE_HOME"), home);
//   if (std::string why = preparePrivateRecordingFolder(tmp); !why.empty()) log.error(why);
#pragma once

#include <filesystem>
#include <string>

namespace cw {

// Empty when neither an absolute $XDG_CACHE_HOME nor a home folder is given. Any thread; pure.
[[nodiscard]] std::filesystem::path privateRecordingFolder(const char* xdgCacheHome, const std::filesystem::path& home);

// Makes the folder and its parents when missing. Empty when it may be used (a real folder of
// this user with mode 0700), otherwise why not. Any thread; blocks on the file system.
[[nodiscard]] std::string preparePrivateRecordingFolder(const std::filesystem::path& folder);

}  // namespace cw
