// CueWrightShortcut: a keyboard shortcut as a macOS virtual key code plus modifier bits, so
// stored shortcuts keep their macOS form on every platform. Key code 0 means no shortcut.
// Shown as a Linux desktop names the keys: the command bit is Ctrl, control is Super, option
// is Alt.
//
//   CueWrightShortcut s{9, CueWrightShortcut::kShift | CueWrightShortcut::kCommand};
//   s.displayText() == "Ctrl+Shift+V"
#pragma once

#include <cstdint>
#include <string>

namespace cw {

struct CueWrightShortcut {
  static constexpr std::uint64_t kShift = 0x20000;
  static constexpr std::uint64_t kControl = 0x40000;
  static constexpr std::uint64_t kOption = 0x80000;
  static constexpr std::uint64_t kCommand = 0x100000;
  static constexpr std::uint64_t kModifierMask = 0x1E0000;

  std::uint16_t keyCode = 0;
  std::uint64_t modifiers = 0;

  [[nodiscard]] bool isSet() const { return keyCode != 0; }

  // "Ctrl+Alt+Shift+Super" for the bits that are set (command, option, shift, control), in
  // that order and joined by "+"; other bits are ignored.
  [[nodiscard]] static std::string modifierNames(std::uint64_t modifiers);
  [[nodiscard]] std::string modifierNames() const { return modifierNames(modifiers); }
  // The key's name by its position on a PC keyboard ("A", "5", "F12", "Space", "Left",
  // "Page Up"), else "Key <code>".
  [[nodiscard]] static std::string keyName(std::uint16_t keyCode);
  // The modifier names and the key name joined by "+", as the settings show a set shortcut.
  [[nodiscard]] std::string displayText() const;

  friend bool operator==(const CueWrightShortcut&, const CueWrightShortcut&) = default;
};

}  // namespace cw
