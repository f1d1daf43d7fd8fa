// FakeScriptFilePicker: a file picker that keeps each request until the test answers it with
// a path or with a cancel.
//
//   FakeScriptFilePicker picker;
//   tab.chooseFile();
//   picker.answer("/tmp/talk.docx");      // or picker.answer(std::nullopt)
#pragma once

#include <deque>
#include <filesystem>
#include <optional>

#include "app/settings/ScriptFilePicker.h"

namespace cw::test {

class FakeScriptFilePicker final : public ScriptFilePicker {
 public:
  void chooseScriptFile(Done done) override { pending_.push_back(std::move(done)); }
  [[nodiscard]] std::size_t pending() const { return pending_.size(); }
  // Answers the oldest request; false when there is none.
  bool answer(std::optional<std::filesystem::path> file) {
    if (pending_.empty()) return false;
    Done done = std::move(pending_.front());
    pending_.pop_front();
    done(std::move(file));
    return true;
  }

 private:
  std::deque<Done> pending_;
};

}  // namespace cw::test
