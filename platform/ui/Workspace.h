// Workspace: the desktop's handlers for addresses and files. Qt-free, so that the logic that
// opens pages and reveals recordings runs with a fake.
//
//   if (!workspace.openURL("https://example.org/cuewright/api/download.php?source=update")) ...
//   workspace.revealFile("/home/me/Movies/take1.mov");
#pragma once

#include <string>

namespace cw {

class Workspace {
 public:
  virtual ~Workspace() = default;
  // Opens the address with its default handler (a web page in the browser). False when it
  // cannot be opened: not a valid address, an address of a system that is not this one, or no
  // handler took it. Main thread; never blocks.
  virtual bool openURL(const std::string& url) = 0;
  // Shows the file selected in the file manager, or at least opens its folder. Main thread;
  // never blocks.
  virtual void revealFile(const std::string& path) = 0;
};

}  // namespace cw
