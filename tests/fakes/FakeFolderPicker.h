// FakeFolderPicker: answers the folder chooser with `answer` (none: cancelled) and keeps
// every request. Test thread only.
#pragma once

#include <optional>
#include <vector>

#include "app/capture/recording/FolderPicker.h"

namespace cw::test {

class FakeFolderPicker final : public FolderPicker {
 public:
  std::optional<std::filesystem::path> chooseFolder(const FolderPickerRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::optional<std::filesystem::path> answer;
  std::vector<FolderPickerRequest> requests;
};

}  // namespace cw::test
