// FileBrowser: the desktop's file manager as the save folder needs it. Over the shell's
// workspace in the app (opening a folder as a file address, revealing through the file
// manager's D-Bus interface, else its folder); a fake in tests.
//
//   browser.openFolder("/home/me/Videos/cuewright");
//   browser.revealFile("/home/me/Videos/cuewright/cuewright_2025-03-07_14-05-09.mov");
#pragma once

#include <filesystem>

namespace cw {

class FileBrowser {
 public:
  virtual ~FileBrowser() = default;
  // Main thread; never blocks.
  virtual void openFolder(const std::filesystem::path& folder) = 0;
  // Shows the file selected in its folder. Main thread; never blocks.
  virtual void revealFile(const std::filesystem::path& file) = 0;
};

}  // namespace cw
