/*
 * Keeps the state of one shortcut field. begin arms a capture and raises the shared
 * isCapturingShortcut flag; keyDown turns the next press into a stored shortcut (or an empty one
 * for Escape or Backspace) and ends the capture. The repeat guard then filters that key's
 * auto-repeats until it is released or another real press arrives. The free functions turn Qt
 * modifier keys into the stored modifier bits, so the held modifiers can be tracked between key
 * events.
 */
#include "app/settings/KeyCapture.h"

#include "app/control/ShortcutCapture.h"

namespace cw {
namespace {

// Qt::Key values of the modifier keys, so this file needs no Qt.
constexpr int kQtKeyShift = 0x01000020;
constexpr int kQtKeyControl = 0x01000021;
constexpr int kQtKeyMeta = 0x01000022;
constexpr int kQtKeyAlt = 0x01000023;
constexpr int kQtKeySuperL = 0x01000053;
constexpr int kQtKeySuperR = 0x01000054;

}  // namespace

KeyCapture::KeyCapture(std::function<void(CueWrightShortcut)> onCapture) : onCapture_(std::move(onCapture)) {}

KeyCapture::~KeyCapture() { end(); }

void KeyCapture::begin() {
  recording_ = true;
  pending_ = 0;
  // A guard left over from an earlier capture is dropped so that it cannot swallow presses during
  // this one.
  repeatGuard_.reset();
  isCapturingShortcut = true;
}

void KeyCapture::end() {
  // Because of this check, the destructor and repeated calls leave the flag alone unless this
  // field raised it.
  if (!recording_) return;
  recording_ = false;
  pending_ = 0;
  isCapturingShortcut = false;
}

KeyCapture::KeyResult KeyCapture::keyDown(std::uint16_t keyCode, std::uint64_t modifiers) {
  if (!recording_) return KeyResult::ignored;
  const bool clears = keyCode == kEscapeKeyCode || keyCode == kDeleteKeyCode;
  const CueWrightShortcut shortcut =
      clears ? CueWrightShortcut{} : CueWrightShortcut{keyCode, modifiers & CueWrightShortcut::kModifierMask};
  // The capture is ended before the callback runs, so a redraw inside the callback already sees
  // the stored shortcut rather than the prompt; end leaves the guard alone, so the guard is set
  // after it.
  end();
  repeatGuard_ = keyCode;
  // Last: the callback may store the shortcut and redraw this field.
  if (onCapture_) onCapture_(shortcut);
  return clears ? KeyResult::cleared : KeyResult::captured;
}

void KeyCapture::modifiersChanged(std::uint64_t modifiers) {
  if (recording_) pending_ = modifiers;
}

bool KeyCapture::swallowsPress(std::uint16_t keyCode, bool autoRepeat) {
  if (!repeatGuard_) return false;
  if (autoRepeat && keyCode == *repeatGuard_) return true;
  // Any real press ends the guard, even a press of another key, and returns false so that press
  // goes on to the shortcuts.
  if (!autoRepeat) repeatGuard_.reset();
  return false;
}

void KeyCapture::keyReleased(std::uint16_t keyCode, bool autoRepeat) {
  if (repeatGuard_ && !autoRepeat && keyCode == *repeatGuard_) repeatGuard_.reset();
}

std::string KeyCapture::text(const CueWrightShortcut& stored) const {
  if (recording_) {
    // Masking keeps bits other than the four modifiers from producing a name.
    const std::uint64_t held = pending_ & CueWrightShortcut::kModifierMask;
    // "Ctrl+Shift+…": the key that completes it is still to come.
    return held ? CueWrightShortcut::modifierNames(held) + "+\u2026" : kPressShortcutText;
  }
  return stored.keyCode == 0 ? kNoShortcutText : stored.displayText();
}

std::uint64_t modifierBitOfKey(int qtKey) {
  switch (qtKey) {
    case kQtKeyShift: return CueWrightShortcut::kShift;
    case kQtKeyControl: return CueWrightShortcut::kCommand;
    case kQtKeyMeta:
    case kQtKeySuperL:
    case kQtKeySuperR: return CueWrightShortcut::kControl;
    case kQtKeyAlt: return CueWrightShortcut::kOption;
    default: return 0;
  }
}

std::uint64_t modifiersAfterKey(std::uint64_t reported, int qtKey, bool pressed) {
  const std::uint64_t bit = modifierBitOfKey(qtKey);
  // A key that is not a modifier gives bit 0, so the reported modifiers pass through unchanged.
  return pressed ? (reported | bit) : (reported & ~bit);
}

}  // namespace cw
