// A clipboard that keeps its text and counts the writes.
#pragma once

#include <string>

#include "platform/ui/Clipboard.h"

namespace cw::test {

class FakeClipboard final : public Clipboard {
 public:
  void setText(const std::string& text) override {
    text_ = text;
    ++writes;
  }
  [[nodiscard]] std::string text() const override { return text_; }
  int writes = 0;

 private:
  std::string text_;
};

}  // namespace cw::test
