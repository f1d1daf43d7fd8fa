// DataFolderLocator: the application's data files in one folder: share/cuewright beside the
// application's bin/ folder. An installed PREFIX/bin/cuewright finds them in
// PREFIX/share/cuewright, where `cmake --install` puts them; a build tree's build/app/cuewright
// (and a test in build/tests/) finds them in build/share/cuewright, where the build copies
// them.
//
//   DataFolderLocator data(DataFolderLocator::besideExecutable(currentExecutable()));
//   auto video = data.locate("install.mp4");
//
// Any thread; a stat call per lookup.
#pragma once

#include "platform/foundation/ResourceLocator.h"

namespace cw {

class DataFolderLocator final : public ResourceLocator {
 public:
  explicit DataFolderLocator(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // EXE's folder's parent, then share/cuewright.
  [[nodiscard]] static std::filesystem::path besideExecutable(const std::filesystem::path& executable);

  // Only plain file names are looked up: one with a folder separator, "." or ".." finds
  // nothing.
  [[nodiscard]] std::optional<std::filesystem::path> locate(const std::string& name) const override;
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace cw
