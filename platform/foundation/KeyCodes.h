// KeyCodes: translation of key events to the virtual key codes and modifier bits in which
// shortcuts are stored, so defaults and stored values keep one form on every layout.
// Keys are found by position on the ANSI keyboard (the key left of W is "Q" on QWERTY and
// "A" on AZERTY alike); only when an event has no scan code does the key symbol decide.
//
//   auto code = translateKey(event->nativeScanCode(), event->key());   // X11 keycode, Qt::Key
//   std::uint32_t mods = shortcutModifiers(event->modifiers().toInt());
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace cw {

// Modifier bits of a stored shortcut.
inline constexpr std::uint32_t kShortcutShift = 0x20000;
inline constexpr std::uint32_t kShortcutControl = 0x40000;
inline constexpr std::uint32_t kShortcutOption = 0x80000;
inline constexpr std::uint32_t kShortcutCommand = 0x100000;
inline constexpr std::uint32_t kShortcutModifierMask = 0x1E0000;

// Integer values of Qt::KeyboardModifier, so this file needs no Qt.
inline constexpr std::uint32_t kQtShiftModifier = 0x02000000;
inline constexpr std::uint32_t kQtControlModifier = 0x04000000;
inline constexpr std::uint32_t kQtAltModifier = 0x08000000;
inline constexpr std::uint32_t kQtMetaModifier = 0x10000000;  // the Super key on Linux

// X11 keycodes are the kernel's evdev codes plus this offset.
inline constexpr std::uint32_t kX11KeycodeOffset = 8;

// The stored key code of the key at this evdev position; none for keys outside the table
// (letters, digits, F1-F20, space, return, tab, backspace, escape, forward delete, arrows,
// Insert, Home, End, Page Up, Page Down, the punctuation keys of the ANSI layout and the ISO
// key beside Left Shift). The ISO key has no Qt key of its own: only its position finds it.
[[nodiscard]] std::optional<std::uint16_t> keyCodeForEvdev(std::uint32_t evdevCode);
// The same for an X11 keycode (evdev + 8), as Qt's xcb events report it.
[[nodiscard]] std::optional<std::uint16_t> keyCodeForX11Keycode(std::uint32_t x11Keycode);
// Fallback by Qt::Key value (as an integer), for events without a scan code; shifted symbols
// of the ANSI layout ("!" and so on) give the code of the key that carries them.
[[nodiscard]] std::optional<std::uint16_t> keyCodeForQtKey(int qtKey);
// The scan code decides when it is not 0; otherwise the Qt key.
[[nodiscard]] std::optional<std::uint16_t> translateKey(std::uint32_t x11Keycode, int qtKey);
// Ctrl -> command, Super -> control, Alt -> option, Shift -> shift; other bits dropped.
[[nodiscard]] std::uint32_t shortcutModifiers(std::uint32_t qtModifiers);

}  // namespace cw
