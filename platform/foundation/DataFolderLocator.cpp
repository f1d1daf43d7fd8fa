/*
 * Finds the data folder from the executable's path and resolves plain file names that exist in it.
 */
#include "platform/foundation/DataFolderLocator.h"

namespace cw {

std::filesystem::path DataFolderLocator::besideExecutable(const std::filesystem::path& executable) {
  // /usr/bin/cuewright gives /usr/share/cuewright.
  return executable.parent_path().parent_path() / "share" / "cuewright";
}

std::optional<std::filesystem::path> DataFolderLocator::locate(const std::string& name) const {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  const std::filesystem::path file = folder_ / name;
  std::error_code ec;
  // Any error from the check, such as a missing file or no permission, counts as not found.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace cw
