// Clipboard: the desktop's clipboard text. Qt-free, so that the logic that copies runs with a
// fake.
//
//   clipboard.setText(serverURL);
#pragma once

#include <string>

namespace cw {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Main thread; never blocks.
  virtual void setText(const std::string& text) = 0;
  // Main thread; may wait briefly for the clipboard's owner. Empty when it holds no text.
  [[nodiscard]] virtual std::string text() const = 0;
};

}  // namespace cw
