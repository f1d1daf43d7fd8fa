// URLOpener: opens an address in the default browser.
//
//   bool opened = urls.open("https://example.org/cuewright/api/download.php?source=update");
//
// Main thread; never blocks (the browser starts on its own).
#pragma once

#include <string>

namespace cw {

class URLOpener {
 public:
  virtual ~URLOpener() = default;
  // False when nothing could be opened.
  virtual bool open(const std::string& url) = 0;
};

}  // namespace cw
