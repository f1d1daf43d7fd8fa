// QtClipboard: the clipboard text through QGuiApplication::clipboard().
//
//   QtClipboard clipboard;
//   clipboard.setText("http://192.168.1.20:9847/remote?key=...");
#pragma once

#include "platform/ui/Clipboard.h"

namespace cw {

class QtClipboard final : public Clipboard {
 public:
  // Main thread, after the QGuiApplication exists.
  void setText(const std::string& text) override;
  [[nodiscard]] std::string text() const override;
};

}  // namespace cw
