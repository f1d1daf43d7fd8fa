// ScriptFilePicker: asks the user for one script file to import (text, RTF, Word). The
// application's is a file dialog; tests hand over a path of their own.
//
//   picker.chooseScriptFile([weak](std::optional<std::filesystem::path> file) { ... });
//
// Main thread. The answer comes later, on the main thread, exactly once: a path, or none
// when the user cancelled or the dialog failed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace cw {

class ScriptFilePicker {
 public:
  using Done = std::function<void(std::optional<std::filesystem::path>)>;
  virtual ~ScriptFilePicker() = default;
  virtual void chooseScriptFile(Done done) = 0;
};

}  // namespace cw
