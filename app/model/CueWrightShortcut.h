// CueWrightShortcut: a keyboard shortcut as a macOS virtual key code plus modifier bits, so
// stored shortcuts keep their macOS form on every platform. Key code 0 means no shortcut.
//
//   CueWrightShortcut s{9, CueWrightShortcut::kShift | CueWrightShortcut::kCommand};
//   s.displayText() == "⇧⌘V"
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

  // "⌃⌥⇧⌘" for the bits that are set, in that order; other bits are ignored.
  [[nodiscard]] static std::string modifierSymbols(std::uint64_t modifiers);
  [[nodiscard]] std::string modifierSymbols() const { return modifierSymbols(modifiers); }
  // The key's name on an ANSI keyboard ("A", "5", "F12", "Space", "←"), else "Key <code>".
  [[nodiscard]] static std::string keyName(std::uint16_t keyCode);
  // Modifier symbols followed by the key name, as the settings show a set shortcut.
  [[nodiscard]] std::string displayText() const { return modifierSymbols() + keyName(keyCode); }

  friend bool operator==(const CueWrightShortcut&, const CueWrightShortcut&) = default;
};

}  // namespace cw
