// KeyPressFilter: one application-wide look at every key press, before any widget sees it.
// Each press is translated to the stored shortcut form (virtual key code by key position,
// modifier bits) and offered to the handler once; a press the handler takes reaches no
// widget. Key releases, keys outside the key table and presses while a text input has the
// focus pass untouched.
//
//   auto filter = std::make_unique<KeyPressFilter>([weak](std::uint16_t code, std::uint64_t mods) {
//     auto router = weak.lock();
//     return router && router->handleKeyDown({code, mods}) == KeyEventResult::consumed;
//   });
//   filter.reset();   // removes it
//
// Main thread only, after the QApplication exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace cw {

class KeyPressFilter {
 public:
  // Returns true when it took the press.
  using Handler = std::function<bool(std::uint16_t keyCode, std::uint64_t modifierFlags)>;

  // Main thread; installs the filter on the application. Never blocks.
  explicit KeyPressFilter(Handler handler);
  // Main thread; removes it.
  ~KeyPressFilter();
  KeyPressFilter(const KeyPressFilter&) = delete;
  KeyPressFilter& operator=(const KeyPressFilter&) = delete;

  // Main thread; from now on no press reaches the handler. A second call does nothing.
  void remove();
  [[nodiscard]] bool isInstalled() const { return filter_ != nullptr; }

  // Main thread: the focus widget takes typing (a line edit, text edit, plain text edit,
  // spin box or editable combo box), so keys must reach it unchanged.
  [[nodiscard]] static bool textInputHasFocus();

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace cw
