// The save folder's path for display: the home folder shortened to "~" wherever it occurs as
// a whole folder name, that is where a "/" or the end of the path follows it ("/home/bob" is
// not shortened inside "/home/bobby").
//
//   saveFolderDisplay("/home/bob/Videos/cuewright", "/home/bob")   // "~/Videos/cuewright"
//
// Any thread; pure.
#pragma once

#include <filesystem>
#include <string>

namespace cw {

[[nodiscard]] std::string saveFolderDisplay(const std::filesystem::path& folder, const std::filesystem::path& home);

}  // namespace cw
