/*
 * Builds the text the settings show for a shortcut. modifierNames turns the modifier bits into a
 * prefix, and keyName turns one key code into a key label. displayText joins the two with "+". The
 * static forms take raw values, so callers can name keys or modifiers without building a shortcut
 * object.
 */
#include "app/model/CueWrightShortcut.h"

namespace cw {

std::string CueWrightShortcut::modifierNames(std::uint64_t m) {
  std::string out;
  // Puts a "+" only between names, so the result never starts or ends with a separator, and it is
  // empty when no known bit is set.
  auto add = [&out](const char* name) {
    if (!out.empty()) out += '+';
    out += name;
  };
  // The order of these checks, not the bit values, fixes the display order. For example,
  // kShift|kCommand adds "Ctrl" first and then "+Shift", giving "Ctrl+Shift".
  if (m & kCommand) add("Ctrl");
  if (m & kOption) add("Alt");
  if (m & kShift) add("Shift");
  if (m & kControl) add("Super");
  return out;
}

std::string CueWrightShortcut::displayText() const {
  const std::string mods = modifierNames();
  // With no modifier bits only the key name is returned. For example, keyCode 49 with modifiers 0
  // gives "Space", and keyCode 9 with kOption gives "Alt+V".
  return mods.empty() ? keyName(keyCode) : mods + "+" + keyName(keyCode);
}

std::string CueWrightShortcut::keyName(std::uint16_t code) {
  // The codes follow key positions, not the alphabet, so letters and digits are scattered and some
  // codes between the listed ones, such as 52 and 54, have no case.
  switch (code) {
    case 0: return "A";
    case 1: return "S";
    case 2: return "D";
    case 3: return "F";
    case 4: return "H";
    case 5: return "G";
    case 6: return "Z";
    case 7: return "X";
    case 8: return "C";
    case 9: return "V";
    case 10: return "<>";  // the ISO key beside Left Shift, labelled "< >" on most layouts
    case 11: return "B";
    case 12: return "Q";
    case 13: return "W";
    case 14: return "E";
    case 15: return "R";
    case 16: return "Y";
    case 17: return "T";
    case 18: return "1";
    case 19: return "2";
    case 20: return "3";
    case 21: return "4";
    case 22: return "6";
    case 23: return "5";
    case 24: return "=";
    case 25: return "9";
    case 26: return "7";
    case 27: return "-";
    case 28: return "8";
    case 29: return "0";
    case 30: return "]";
    case 31: return "O";
    case 32: return "U";
    case 33: return "[";
    case 34: return "I";
    case 35: return "P";
    case 36: return "Return";
    case 37: return "L";
    case 38: return "J";
    case 39: return "'";
    case 40: return "K";
    case 41: return ";";
    case 42: return "\\";
    case 43: return ",";
    case 44: return "/";
    case 45: return "N";
    case 46: return "M";
    case 47: return ".";
    case 48: return "Tab";
    case 49: return "Space";
    case 50: return "`";
    case 51: return "Backspace";
    case 53: return "Esc";
    case 64: return "F17";
    case 79: return "F18";
    case 80: return "F19";
    case 90: return "F20";
    case 96: return "F5";
    case 97: return "F6";
    case 98: return "F7";
    case 99: return "F3";
    case 100: return "F8";
    case 101: return "F9";
    case 103: return "F11";
    case 105: return "F13";
    case 106: return "F16";
    case 107: return "F14";
    case 109: return "F10";
    case 111: return "F12";
    case 113: return "F15";
    case 114: return "Insert";  // Help on a Mac keyboard
    case 115: return "Home";
    case 116: return "Page Up";
    case 117: return "Delete";
    case 118: return "F4";
    case 119: return "End";
    case 120: return "F2";
    case 121: return "Page Down";
    case 122: return "F1";
    case 123: return "Left";
    case 124: return "Right";
    case 125: return "Down";
    case 126: return "Up";
    // An unlisted code keeps its number, so code 52 shows as "Key 52" rather than an empty name.
    default: return "Key " + std::to_string(code);
  }
}

}  // namespace cw
