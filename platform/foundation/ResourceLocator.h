// ResourceLocator: finds one of the application's data files by its name. The application's
// locator is a DataFolderLocator; tests give a folder of their own, or none.
//
//   if (std::optional<std::filesystem::path> video = locator.locate("install.mp4")) play(*video);
//
// Any thread; may look at the file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cw {

class ResourceLocator {
 public:
  virtual ~ResourceLocator() = default;
  // The regular file of that name, none when there is none.
  [[nodiscard]] virtual std::optional<std::filesystem::path> locate(const std::string& name) const = 0;
};

}  // namespace cw
