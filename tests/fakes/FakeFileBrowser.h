// FakeFileBrowser: keeps the folders opened and the files revealed. Test thread only.
#pragma once

#include <vector>

#include "app/capture/recording/FileBrowser.h"

namespace cw::test {

class FakeFileBrowser final : public FileBrowser {
 public:
  void openFolder(const std::filesystem::path& folder) override { opened.push_back(folder); }
  void revealFile(const std::filesystem::path& file) override { revealed.push_back(file); }
  std::vector<std::filesystem::path> opened;
  std::vector<std::filesystem::path> revealed;
};

}  // namespace cw::test
