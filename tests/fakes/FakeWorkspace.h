// A workspace that records what it was asked to open or reveal.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Workspace.h"

namespace cw::test {

class FakeWorkspace final : public Workspace {
 public:
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return opens;
  }
  void revealFile(const std::string& path) override { revealed.push_back(path); }

  bool opens = true;
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
};

}  // namespace cw::test
