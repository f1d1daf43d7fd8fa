// KeyCapture: the state of one shortcut field. A click starts capturing (and raises
// isCapturingShortcut, so the key-down handler lets keys through); the next key press is the
// shortcut, with its Control, Option, Shift and Command bits only; Escape or Backspace
// clears it instead. Losing the focus, the window hiding or deactivating, and the field going
// away end a capture without a result and lower the flag. While capturing, held modifiers
// are shown alone ("Ctrl+Shift+…"). After a capture the captured key's auto-repeat is
// swallowed until the key is released, so holding it never performs the shortcut just stored.
//
//   KeyCapture capture([&](CueWrightShortcut s) { model.setShortcut(action, s); });
//   capture.begin();
//   capture.keyDown(35, kShortcutShift | kShortcutCommand);   // stores (35, 0x120000)
//   capture.text(model.shortcut(action)()) == "Ctrl+Shift+P"
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/model/CueWrightShortcut.h"

namespace cw {

inline constexpr std::uint16_t kEscapeKeyCode = 53;
inline constexpr std::uint16_t kDeleteKeyCode = 51;  // Backspace
inline constexpr const char* kPressShortcutText = "Press shortcut\u2026";
inline constexpr const char* kNoShortcutText = "\u2014";

class KeyCapture {
 public:
  explicit KeyCapture(std::function<void(CueWrightShortcut)> onCapture);
  // A capture in progress ends: the flag never stays raised by a field that is gone.
  ~KeyCapture();
  KeyCapture(const KeyCapture&) = delete;
  KeyCapture& operator=(const KeyCapture&) = delete;

  void begin();
  // Without a result; nothing happens when not capturing.
  void end();
  enum class KeyResult { ignored, captured, cleared };
  // A key press with its stored key code and modifier bits (other bits are dropped).
  KeyResult keyDown(std::uint16_t keyCode, std::uint64_t modifiers);
  // The modifiers held now (while capturing).
  void modifiersChanged(std::uint64_t modifiers);

  // True for an auto-repeat press of the key just captured, which must not reach the
  // shortcuts; a real press of any key or the release of that key ends the guard.
  [[nodiscard]] bool swallowsPress(std::uint16_t keyCode, bool autoRepeat);
  void keyReleased(std::uint16_t keyCode, bool autoRepeat);
  [[nodiscard]] bool guardsRepeat() const { return repeatGuard_.has_value(); }

  [[nodiscard]] bool isRecording() const { return recording_; }
  [[nodiscard]] std::uint64_t pendingModifiers() const { return pending_; }
  // What the field shows, given the stored shortcut.
  [[nodiscard]] std::string text(const CueWrightShortcut& stored) const;

 private:
  std::function<void(CueWrightShortcut)> onCapture_;
  bool recording_ = false;
  std::uint64_t pending_ = 0;
  std::optional<std::uint16_t> repeatGuard_;
};

// The stored modifier bit of a modifier key (Qt::Key as an integer), 0 for other keys:
// Ctrl is Command, Super (or Meta) is Control, Alt is Option.
[[nodiscard]] std::uint64_t modifierBitOfKey(int qtKey);
// The modifiers held after a modifier key went down or up, from those the event reports.
[[nodiscard]] std::uint64_t modifiersAfterKey(std::uint64_t reported, int qtKey, bool pressed);

}  // namespace cw
